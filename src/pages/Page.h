#pragma once
// What the shell asks of every page of the page control: the page was shown or another was,
// whether something of the page keeps the line busy, and the lock a running calibration link
// puts on the pages it keeps away. Each page does its own part; the shell asks them all.
#include <QString>

class Page {
public:
    // The page was chosen (the user's page change or one of the shell's).
    virtual void entered() {}
    // Another page was chosen: what runs only while the page is shown ends.
    virtual void left() {}
    // What of the page keeps the line busy now, or an empty text.
    virtual QString lineUse() const { return {}; }
    // A calibration link locks or unlocks what of the page it keeps away.
    virtual void lockForLink(bool /*locked*/) {}

protected:
    ~Page() = default;
};
