// A video-on-demand stream as a data source. Every session step goes
// through the VOD functions the loading program supplies (rmvod.h); the
// object holds the session handle only and takes no locks.
#pragma once

#include "rmvod.h"
#include "streamsource/data_source.h"

namespace REDEV {

class __attribute__((visibility("default"))) CStreamSource : public virtual IDataSource {
 public:
  CStreamSource() : m_session(0) {}
  // Leaves the session alone: the loading program closes it.
  ~CStreamSource() override;

  void* GetFormatSpecificCPInterface() override;
  RMuint32 GetChannelParams(SChannelParams* params) override;
  // Opens a session on the first free data port; answers the handle or null.
  void* Open(char* url, EDSResult* result) override;
  RMint32 Read(void* context, unsigned long size, unsigned char* buffer, EDSResult* result) override;
  RMint64 Seek(void* context, long long offset, bool flag, EDSResult* result) override;
  void Flush(void* context, bool flag) override;
  void Close(void* context) override;

  RMVODHandle OpenSession(char* url, EDSResult* result);
  void CloseSession(EDSResult* result);
  void Play(int speed, EDSResult* result);
  void Pause(EDSResult* result);
  void Resume(int speed, EDSResult* result);
  void Stop(EDSResult* result);
  void GetPosition(long long* position, EDSResult* result);

 private:
  RMVODHandle m_session;  // 0: no session
};

}  // namespace REDEV
