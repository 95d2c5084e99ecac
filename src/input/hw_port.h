// HWPort: the process-wide map of serial ports, one 32-bit word. Bit n stands for serial port n: set
// means absent or in use, clear means present and free. Only ports 1 to 4 can be released; bit 0,
// which stands for no port, always stays set. Filled once at start-up by probing; after
// that it changes only through Reserve, Release and SetMap (opening and closing a port leave it alone).
#pragma once

#include <cstdint>

// Sets every bit, then clears the bit of each port 1 to `count` that can be opened (9600 bits/s,
// no parity, 8 data bits, 1 stop bit), closing it again at once.
void HWPort_Init(int count);
// 1 when port n is present and free, else 0.
int HWPort_Available(int n);
// Marks port n in use: 1, or ERR_PORT_IN_USE when it was already marked.
int HWPort_Reserve(int n);
// Marks port n free: 1, ERR_PORT_NOT_IN_USE when it was already free, ERR_BAD_PORT_NUMBER (map
// unchanged) for a number that is no port.
int HWPort_Release(int n);
int HWPort_GetMap(uint32_t* word);
int HWPort_SetMap(uint32_t word);
