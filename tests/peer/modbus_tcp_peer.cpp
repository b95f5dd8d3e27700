// A Modbus TCP server built on libmodbus, as an independent peer for the tool's Modbus TCP
// master: it listens on a free port of 127.0.0.1 (printed on the first line of its output),
// serves one client after another, and holds 100 holding registers, register n holding
// 1000 + n at the start. What a client writes stays. Requests for unit ids other than 1 are
// not answered. It ends when its standard input closes or on SIGTERM.
#include <arpa/inet.h>
#include <errno.h>
#include <modbus.h>
#include <netinet/in.h>
#include <poll.h>
#include <cstdint>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

enum { kRegisters = 100 };

int main(void) {
    modbus_t* ctx = modbus_new_tcp("127.0.0.1", 0);
    modbus_mapping_t* map = modbus_mapping_new(0, 0, kRegisters, 0);
    if (!ctx || !map) {
        fprintf(stderr, "modbus_tcp_peer: %s\n", modbus_strerror(errno));
        return 1;
    }
    for (int n = 0; n < kRegisters; ++n) map->tab_registers[n] = uint16_t(1000 + n);
    const int server = modbus_tcp_listen(ctx, 1);
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (server < 0 || getsockname(server, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        fprintf(stderr, "modbus_tcp_peer: cannot listen: %s\n", modbus_strerror(errno));
        return 1;
    }
    printf("%d\n", ntohs(address.sin_port));
    fflush(stdout);
    for (;;) {
        pollfd wait[2] = {{server, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        if (poll(wait, 2, -1) < 0) break;
        if (wait[1].revents) break; // the test is gone
        int listening = server;
        if (modbus_tcp_accept(ctx, &listening) < 0) continue;
        for (;;) {
            uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
            const int got = modbus_receive(ctx, query);
            if (got < 0) break; // the client closed the connection
            if (got == 0) continue;
            // The unit id is the byte behind the MBAP header's length.
            if (query[6] != 1) continue;
            modbus_reply(ctx, query, got, map);
        }
        modbus_close(ctx);
    }
    modbus_mapping_free(map);
    modbus_free(ctx);
    close(server);
    return 0;
}
