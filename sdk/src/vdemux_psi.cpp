// PSI of transport streams: PAT and PMT sections, assembled across
// packets, CRC-checked, into the stream table.
#include "vdemux_internal.h"

namespace kv_vdemux {

namespace {

// Collects PAT and PMT sections and fills the stream table from them. PsiPacket claims the
// packets, SectionFor finds the assembly slot and SectionAppend gathers bytes until OnSection can
// check and dispatch the whole section. The PAT has to arrive first, since only PIDs it listed are
// treated as PMT carriers. A slot's pid doubles as its busy flag, and SectionAppend sets it to -1
// once a section is finished or dropped.
RMuint32 Crc32Mpeg(const RMuint8* p, RMuint32 n) {
  RMuint32 crc = 0xFFFFFFFFu;
  for (RMuint32 i = 0; i < n; i++) {
    crc ^= static_cast<RMuint32>(p[i]) << 24;
    for (int b = 0; b < 8; b++) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  }
  return crc;
}

bool IsPmtPid(const MediaState& m, RMint32 pid) {
  for (RMuint32 i = 0; i < m.pmtCount; i++)
    if (m.pmtPids[i] == pid) return true;
  return false;
}

void OnPat(Demux* d, const RMuint8* s, RMuint32 len) {
  MediaState& m = d->media;
  // programs from byte 8 to the CRC
  for (RMuint32 i = 8; i + 4 <= len - 4; i += 4) {
    RMuint32 program = (static_cast<RMuint32>(s[i]) << 8) | s[i + 1];
    RMint32 pid = ((s[i + 2] & 0x1F) << 8) | s[i + 3];
    // Program 0 names the network PID rather than a PMT, and 0x1FFF is the null packet PID. Known
    // PIDs are skipped, so a repeated PAT adds nothing.
    if (program == 0 || pid == 0 || pid == 0x1FFF || IsPmtPid(m, pid)) continue;
    if (m.pmtCount >= static_cast<RMuint32>(kPmtPids)) break;
    m.pmtPids[m.pmtCount++] = pid;
  }
}

void OnPmt(Demux* d, const RMuint8* s, RMuint32 len) {
  // Twelve bytes before the descriptors plus four of CRC is the smallest PMT.
  if (len < 16) return;
  RMuint32 programInfo = ((static_cast<RMuint32>(s[10]) & 0x0F) << 8) | s[11];
  RMuint32 end = len - 4;
  // An oversized programInfo simply puts `i` past `end`, and the loop does not run.
  RMuint32 i = 12 + programInfo;
  while (i + 5 <= end) {
    RMuint32 type = s[i];
    RMuint32 pid = ((static_cast<RMuint32>(s[i + 1]) & 0x1F) << 8) | s[i + 2];
    RMuint32 info = ((static_cast<RMuint32>(s[i + 3]) & 0x0F) << 8) | s[i + 4];
    if (info > end - (i + 5)) break;  // descriptors past the section
    // A repeated PMT leaves existing entries untouched, including a type found by probing.
    AddStream(d, pid, 0, type, false);
    i += 5 + info;
  }
}

void OnSection(Demux* d, Section* sec) {
  const RMuint8* s = sec->data;
  RMuint32 len = sec->need;
  if (len < 12 || (s[1] & 0x80) == 0 || (s[5] & 0x01) == 0) return;  // long form, current only
  // Running the CRC over the section with its stored CRC included gives 0 when it is intact.
  if (Crc32Mpeg(s, len) != 0) return;
  if (sec->pid == 0 && s[0] == 0x00) OnPat(d, s, len);
  else if (sec->pid != 0 && s[0] == 0x02) OnPmt(d, s, len);
}

Section* SectionFor(Demux* d, RMint32 pid, bool create) {
  Section* free = nullptr;
  for (Section& sec : d->media.sections) {
    if (sec.pid == pid) return &sec;
    if (sec.pid < 0 && !free) free = &sec;
  }
  if (!create) return nullptr;
  // With both slots busy, a PAT takes slot 0 and a PMT slot 1, discarding what was being assembled
  // there.
  if (!free) free = &d->media.sections[pid == 0 ? 0 : 1];  // take over a slot
  free->pid = pid;
  free->have = 0;
  free->need = 0;
  return free;
}

// Appends bytes to a section in assembly; answers the bytes used.
RMuint32 SectionAppend(Demux* d, Section* sec, const RMuint8* p, RMuint32 n) {
  RMuint32 used = 0;
  while (used < n) {
    // The first three bytes are taken singly because they may straddle two packets. B0 0D in bytes
    // 1 and 2 gives length 13, so need becomes 16.
    if (sec->need == 0 && sec->have < 3) {
      sec->data[sec->have++] = p[used++];
      if (sec->have == 3) {
        RMuint32 length = ((static_cast<RMuint32>(sec->data[1]) & 0x0F) << 8) | sec->data[2];
        if (length > kSectionMax - 3 || sec->data[0] == 0xFF) {
          sec->pid = -1;  // stuffing or an oversized section: drop it
          // Claiming all the bytes stops the caller from parsing the rest of this payload.
          return n;
        }
        sec->need = 3 + length;
      }
      continue;
    }
    RMuint32 take = sec->need - sec->have;
    if (take > n - used) take = n - used;
    for (RMuint32 i = 0; i < take; i++) sec->data[sec->have + i] = p[used + i];
    sec->have += take;
    used += take;
    if (sec->have == sec->need) {
      OnSection(d, sec);
      sec->pid = -1;
      return used;
    }
  }
  return used;
}

}  // namespace

bool PsiPacket(Demux* d, RMint32 pid, bool start, const RMuint8* payload, RMuint32 n) {
  MediaState& m = d->media;
  if (pid != 0 && !IsPmtPid(m, pid)) return false;
  if (n == 0) return true;
  // Without a start flag, bytes can only continue a section already in assembly; otherwise they
  // are ignored.
  if (!start) {
    Section* sec = SectionFor(d, pid, false);
    if (sec) SectionAppend(d, sec, payload, n);
    return true;
  }
  RMuint32 pointer = payload[0];
  if (1 + pointer > n) return true;
  Section* sec = SectionFor(d, pid, false);
  // The bytes skipped by the pointer are the tail of the previous section and must be added before
  // a new one starts.
  if (sec && pointer) SectionAppend(d, sec, payload + 1, pointer);
  RMuint32 at = 1 + pointer;
  // one or more sections start here
  while (at < n && payload[at] != 0xFF) {
    sec = SectionFor(d, pid, true);
    // SectionFor may return a slot whose old section never completed, so its progress is cleared
    // here.
    sec->have = 0;
    sec->need = 0;
    RMuint32 used = SectionAppend(d, sec, payload + at, n - at);
    at += used;
    if (sec->pid >= 0) break;  // continues in the next packet
  }
  return true;
}

}  // namespace kv_vdemux
