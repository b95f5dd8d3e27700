// A plain back-to-back libmodbus read loop: the measured-values block as fast as the line
// allows, one "ok" line per answer. The yardstick of the auto-poll benchmark.
//   modbus_loop DEVICE BAUD
#include <modbus.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[]) {
    if (argc < 3) return 2;
    modbus_t* ctx = modbus_new_rtu(argv[1], std::atoi(argv[2]), 'N', 8, 1);
    if (!ctx || modbus_set_slave(ctx, 1) != 0 || modbus_connect(ctx) != 0) return 1;
    modbus_set_response_timeout(ctx, 1, 0);
    uint16_t regs[58];
    for (;;) {
        if (modbus_read_registers(ctx, 0, 58, regs) == 58) std::printf("ok\n");
        else std::printf("failed\n");
        std::fflush(stdout);
    }
}
