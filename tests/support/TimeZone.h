#pragma once
// A time zone of the test's own choosing for the test process (and the programs it starts,
// which inherit its environment), so that local times and summer time do not depend on the
// machine's zone. The zones are IANA names, from Debian's tzdata.
#include <QByteArray>
#include <QtGlobal>
#include <ctime>

// The process's local time from now on is that of `zone`, for example "Europe/Moscow".
inline void UseTimeZone(const char* zone) {
    qputenv("TZ", zone);
    tzset();
}

// The process's local time is that of `zone` while the object lives.
class TimeZoneScope {
  public:
    explicit TimeZoneScope(const char* zone)
        : previous(qgetenv("TZ")), hadZone(qEnvironmentVariableIsSet("TZ")) {
        UseTimeZone(zone);
    }
    ~TimeZoneScope() {
        if (hadZone)
            qputenv("TZ", previous);
        else
            qunsetenv("TZ");
        tzset();
    }
    TimeZoneScope(const TimeZoneScope&) = delete;
    TimeZoneScope& operator=(const TimeZoneScope&) = delete;

  private:
    QByteArray previous;
    bool hadZone;
};
