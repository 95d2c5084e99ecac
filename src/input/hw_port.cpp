#include "input/hw_port.h"

#include "core/status.h"
#include "platform/serial.h"

namespace {

uint32_t portMap = 0xFFFFFFFFu;

constexpr int kMapBits = 32;
// The serial ports the program knows, COM1 to COM4: the only bits Release may clear. Bit 0 and the
// bits above 4 stand for no port.
constexpr int kFirstPort = 1;
constexpr int kLastPort = 4;

// Ports beyond the word have no bit: they count as absent.
bool InMap(int n) { return n >= 0 && n < kMapBits; }
bool IsPort(int n) { return n >= kFirstPort && n <= kLastPort; }
uint32_t Bit(int n) { return 1u << n; }

}  // namespace

void HWPort_Init(int count) {
  portMap = 0xFFFFFFFFu;
  for (int n = 1; n <= count && InMap(n); ++n) {
    if (OpenComConfig(n, "", 9600, 0, 8, 1, 4096, 4096) >= 0) {
      portMap &= ~Bit(n);
      CloseCom(n);
    }
  }
}

int HWPort_Available(int n) { return InMap(n) && (portMap & Bit(n)) == 0 ? 1 : 0; }

int HWPort_Reserve(int n) {
  if (!InMap(n) || (portMap & Bit(n)) != 0) return ERR_PORT_IN_USE;
  portMap |= Bit(n);
  return SUCCESS;
}

int HWPort_Release(int n) {
  if (!IsPort(n)) return ERR_BAD_PORT_NUMBER;
  if ((portMap & Bit(n)) == 0) return ERR_PORT_NOT_IN_USE;
  portMap &= ~Bit(n);
  return SUCCESS;
}

int HWPort_GetMap(uint32_t* word) {
  if (word) *word = portMap;
  return SUCCESS;
}

int HWPort_SetMap(uint32_t word) {
  portMap = word;
  return SUCCESS;
}
