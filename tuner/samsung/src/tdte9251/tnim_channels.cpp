// The found-channel list of the Tnim test functions.
#include <cstdlib>

#include "tnim.h"

TnimScanEntry* g_pScanListHead = nullptr;
RMuint32 g_ChannelCount = 0;

RMuint32 TestAddChannel(TnimRecord* t) {
  if (t->channel & 0x80) return 0;  // tuned by frequency: no channel to list
  const RMuint32 bwf = Tnim_GetBWfreqkHz(t->channel, t->offset, t->region);
  if (!bwf) return 0;
  // Allocated from the C heap: the library carries no C++ runtime.
  auto* e = static_cast<TnimScanEntry*>(std::malloc(sizeof(TnimScanEntry)));
  if (!e) return 0;
  *e = TnimScanEntry{t->channel, t->offset, bwf & 0xffffff, nullptr};
  TnimScanEntry** tail = &g_pScanListHead;
  while (*tail) tail = &(*tail)->next;
  *tail = e;
  ++g_ChannelCount;
  return 1;
}

RMuint32 TestGetChannelFromList(RMuint32 index, RMuint8* channel, RMint8* offset, RMuint32* kHz) {
  const TnimScanEntry* e = g_pScanListHead;
  for (RMuint32 i = 0; e && i < index; ++i) e = e->next;
  if (!e) return 0;
  if (channel) *channel = e->channel;
  if (offset) *offset = e->offset;
  if (kHz) *kHz = e->kHz;
  return 1;
}

void TestClearChannelList(void) {
  while (g_pScanListHead) {
    TnimScanEntry* next = g_pScanListHead->next;
    std::free(g_pScanListHead);
    g_pScanListHead = next;
  }
  g_ChannelCount = 0;
}
