// CComm: one serial port and the worker thread (CommThread) that waits for received
// characters and hands them to the owner window as lines (WM_COMM_TEXT).
//
//   SetParams      port number, speed, data bits, stop bits (0: one), parity (0: none)
//   CreateEvents   the reader's wake-up event (eventfd); writes are synchronous and need none
//   OpenPort       opens PortFileName() through the COM map, exclusive, raw, and starts
//                  CommThread; false when the port cannot be opened or configured
//   ReadData       at most `max` of the bytes waiting in the input queue (0 when none)
//   DeliverText    the last read bytes into the line buffer, each LF written as CR LF, a NUL
//                  appended; then WM_COMM_TEXT is sent to the owner and waited for
//   ClosePort      stops the thread's waiting, waits until the thread has left the port,
//                  drops DTR, flushes both directions and closes the port
//
// The thread reaches the owner only through SendMessage; the line buffer is read by the owner
// while the thread waits. The object must outlive its thread: the destructor closes the port
// and waits for the thread, so the owner window must be gone (or able to answer) by then.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/file_error.h"
#include "platform/message_window.h"
#include "serial/com_port_map.h"

namespace vantor::serial {

inline constexpr int kLineBufferSize = 161;  // 80 line feeds become 160 bytes, plus the NUL
inline constexpr int kReadChunk = 80;

class CComm {
 public:
  explicit CComm(ComPortMap map = ComPortMap::fromMachine());
  virtual ~CComm();
  CComm(const CComm&) = delete;
  CComm& operator=(const CComm&) = delete;

  void SetParams(std::uint8_t port, std::uint32_t speed, std::uint8_t byteSize,
                 std::uint8_t stopBits, std::uint8_t parity);
  bool CreateEvents();
  bool OpenPort();
  bool ConfigurePort();
  std::uint32_t ReadData(std::uint8_t* buffer, std::uint32_t max);
  void DeliverText(const std::uint8_t* buffer);
  bool ClosePort();
  void SetOwner(platform::WindowHandle owner) { m_hOwner.store(owner); }

  // "COM%d", or "\\.\COM%d" above port 4: the name OpenPort resolves.
  std::string PortFileName() const;
  bool IsConnected() const { return m_bConnected.load(); }
  const char* LineBuffer() const { return m_szLine; }
  int LineLength() const { return m_nLineLength; }
  const ComPortMap& portMap() const { return map_; }
  // Why the last CreateEvents or OpenPort failed (nothing failed: an empty error).
  const common::FileError& LastError() const { return lastError_; }

 private:
  friend int CommThread(CComm* comm, unsigned generation);

  ComPortMap map_;
  common::FileError lastError_;
  int m_hComm = -1;
  std::atomic<bool> m_bConnected{false};
  char m_szLine[kLineBufferSize] = {};
  std::atomic<platform::WindowHandle> m_hOwner{nullptr};
  std::uint8_t m_nPort = 0;
  std::uint8_t m_nByteSize = 8;
  std::uint8_t m_nParity = 0;
  std::uint8_t m_nStopBits = 0;
  std::uint32_t m_nSpeed = 0;
  int m_readEvent = -1;
  std::uint32_t m_nReadCount = 0;
  int m_nLineLength = 0;

  std::mutex portMutex_;                 // held by the thread while it waits on or reads the port
  std::mutex deliverMutex_;              // held by a thread while its line is handed over
  std::atomic<unsigned> generation_{0};  // a thread serves only the opening that started it
  std::vector<std::thread> threads_;
};

// The worker: waits for received characters while the link is open and delivers them.
// Returns -1 when there is no object, 1 when it ends normally.
int CommThread(CComm* comm, unsigned generation);

}  // namespace vantor::serial
