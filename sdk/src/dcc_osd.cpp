// OSD video sources and scaler inputs: an OSD source owns a surface of the
// registry (the pixels the graphics library draws into); a scaler shows the
// source put on its input. The composed screen reads the scaler inputs.
#include <new>

#include "dcc_internal.h"
#include "display_pictures.h"
#include "screen_watch.h"
#include "sim/sim_dcc.h"
#include "sim/sim_gfx.h"
#include "sim_internal.h"

namespace sdk {

// Finds the handle by comparing addresses and casts only after a match, so an unknown or freed
// pointer is not dereferenced. It leaves the stale-use count alone, which lets DCCCloseVideoSource
// look at a source before its real close counts the use.
DCCVideoSource* OpenVideoUncountedLocked(const void* handle) {
  for (DccObject* o : DccObjectsLocked()) {
    // The search stops at the matching address: a closed source, or an object of another kind,
    // gives null at once.
    if (o == handle) return o->kind == DccKind::Video && !o->closed ? static_cast<DCCVideoSource*>(o) : nullptr;
  }
  return nullptr;
}

// One source may sit on several scalers, so the whole map is walked. DCCCloseVideoSource relies on
// this to leave no scaler pointing at a closed source.
void ForgetScalerSourceLocked(const DCCVideoSource* source) {
  auto& inputs = DccCountersLocked().scalerSource;
  for (auto it = inputs.begin(); it != inputs.end();) {
    if (it->second == source) {
      // erase hands back the next iterator; advancing the erased one would be undefined.
      it = inputs.erase(it);
    } else {
      ++it;
    }
  }
}

// An empty list does nothing, so the open and close paths call this without asking whether any
// picture was made.
void FreeSourcePictures(const std::vector<RMuint32>& pictures) {
  for (RMuint32 p : pictures) {
    PictureForget(p);
    ChipMemoryFreePicture(p);
  }
}

}  // namespace sdk

namespace {

// Narrows an open video source to an OSD one, which has either a surface or the multiple-picture
// flag. A source from DCCOpenVideoSource has neither and gives null. A closed handle counts as a
// stale use here.
DCCVideoSource* OsdLocked(DCCVideoSource* source) {
  auto* v = static_cast<DCCVideoSource*>(sdk::OpenObjectLocked(source, sdk::DccKind::Video));
  return v && (v->osdSurface || v->multiPicture) ? v : nullptr;
}

// Callers that index into pictures go through this, because a single-surface OSD source has none.
DCCVideoSource* MultiLocked(DCCVideoSource* source) {
  DCCVideoSource* v = OsdLocked(source);
  return v && v->multiPicture ? v : nullptr;
}

// Larger counts are refused before any picture is created.
constexpr RMuint32 kMaxSourcePictures = 8;

// A new OSD source of the DCC, set up by `fill`.
template <typename Fill>
RMstatus NewSource(struct DCC* pDCC, DCCVideoSource** source, Fill fill) {
  // The lock is taken here and not by the callers, which create their surface or pictures first,
  // outside the chip lock.
  std::lock_guard<std::mutex> lock(sdk::ChipLock());
  if (!sdk::ValidDccLocked(pDCC)) return RM_INVALID_PARAMETER;
  auto* v = new (std::nothrow) DCCVideoSource;
  if (!v) return RM_INSUFFICIENT_MEMORY;
  // The object is filled in before it is registered, so a registered source already carries its
  // surface or pictures. The caller's pointer is written last and stays null on failure.
  fill(v);
  sdk::AdoptLocked(pDCC, v);
  *source = v;
  return RM_OK;
}

// The pictures of a new multiple-picture source; empty when one did not fit.
std::vector<RMuint32> MakePictures(const DCCOSDProfile& profile, RMuint32 count) {
  // All or nothing: the result holds either count pictures or none. The caller has ruled out a
  // count of 0, so it can read an empty list as failure.
  sdk::PictureGeometry g;
  std::vector<RMuint32> pictures;
  if (!sdk::PictureGeometryOf(profile.colorMode, profile.colorFormat, profile.width, profile.height, &g)) {
    return pictures;
  }
  for (RMuint32 i = 0; i < count; ++i) {
    const RMuint32 p = sdk::PictureCreate(g);
    if (!p) {
      // If the third of four pictures cannot be made, the first two are released here, since no
      // source owns them yet.
      sdk::FreeSourcePictures(pictures);
      return {};
    }
    pictures.push_back(p);
  }
  return pictures;
}

}  // namespace

RMstatus DCCOpenOSDVideoSource(struct DCC* pDCC, const DCCOSDProfile* profile, DCCVideoSource** source) {
  RMstatus status = RM_OK;
  if (source) *source = nullptr;
  // Stays 0 until a surface exists, so the cleanup below can tell whether there is one to destroy.
  RMuint32 surface = 0;
  if (!source || !profile) {
    status = RM_INVALID_PARAMETER;
  } else if (sim_should_fail("DCCOpenOSDVideoSource", nullptr)) {
    status = RM_ERROR;
  } else if (sim_surface_create(profile->width, profile->height, &surface) != RM_OK) {
    status = RM_INVALID_PARAMETER;
  } else {
    // A DCC that is not live is only noticed in here, after the surface has been created.
    status = NewSource(pDCC, source, [surface](DCCVideoSource* v) { v->osdSurface = surface; });
  }
  // When NewSource fails, no source owns the surface, so it is destroyed here. On success it
  // belongs to the source and goes with its close.
  if (status != RM_OK && surface) sim_surface_destroy(surface);
  sim_trace("DCCOpenOSDVideoSource", "\"width\":%lu,\"height\":%lu,\"surface\":%lu,\"status\":\"%s\"",
            static_cast<unsigned long>(profile ? profile->width : 0),
            static_cast<unsigned long>(profile ? profile->height : 0),
            static_cast<unsigned long>(status == RM_OK ? surface : 0), RMstatusToString(status));
  return status;
}

RMstatus DCCOpenMultiplePictureOSDVideoSource(struct DCC* pDCC, const DCCOSDProfile* profile, RMuint32 count,
                                              DCCVideoSource** source) {
  RMstatus status = RM_OK;
  if (source) *source = nullptr;
  std::vector<RMuint32> pictures;
  sdk::PictureGeometry g;
  // The geometry is worked out here only as a check, so an unsupported format gives
  // RM_INVALID_PARAMETER and an empty list from MakePictures means lack of memory. MakePictures
  // computes it again for its own use.
  if (!source || !profile || count == 0 || count > kMaxSourcePictures ||
      !sdk::PictureGeometryOf(profile->colorMode, profile->colorFormat, profile->width, profile->height, &g)) {
    status = RM_INVALID_PARAMETER;
  } else if (sim_should_fail("DCCOpenMultiplePictureOSDVideoSource", nullptr)) {
    status = RM_ERROR;
  } else if ((pictures = MakePictures(*profile, count)).empty()) {
    status = RM_INSUFFICIENT_MEMORY;
  } else {
    // The source gets a copy of the list. The local one remains for the cleanup when NewSource
    // fails.
    status = NewSource(pDCC, source, [&pictures](DCCVideoSource* v) {
      v->multiPicture = true;
      v->pictures = pictures;
    });
  }
  if (status != RM_OK) sdk::FreeSourcePictures(pictures);
  sim_trace("DCCOpenMultiplePictureOSDVideoSource",
            "\"mode\":%lu,\"width\":%lu,\"height\":%lu,\"count\":%lu,\"status\":\"%s\"",
            static_cast<unsigned long>(profile ? profile->colorMode : 0),
            static_cast<unsigned long>(profile ? profile->width : 0),
            static_cast<unsigned long>(profile ? profile->height : 0), static_cast<unsigned long>(count),
            RMstatusToString(status));
  return status;
}

// Only the index is recorded; the pictures stay as they are. With 3 pictures, indexes 0 to 2 are
// accepted and 3 is refused.
RMstatus DCCInsertPictureInMultiplePictureOSDVideoSource(DCCVideoSource* source, RMuint32 index) {
  RMstatus status = RM_OK;
  if (sim_should_fail("DCCInsertPictureInMultiplePictureOSDVideoSource", nullptr)) {
    status = RM_ERROR;
  } else {
    std::lock_guard<std::mutex> lock(sdk::ChipLock());
    DCCVideoSource* v = MultiLocked(source);
    if (!v || index >= v->pictures.size()) {
      status = RM_INVALID_PARAMETER;
    } else {
      v->shownPicture = static_cast<RMint32>(index);
    }
  }
  if (status == RM_OK) gfx::NoteLayerChange();
  sim_trace("DCCInsertPictureInMultiplePictureOSDVideoSource", "\"index\":%lu,\"status\":\"%s\"",
            static_cast<unsigned long>(index), RMstatusToString(status));
  return status;
}

// Works in two steps holding one lock at a time: the picture handle is read under the chip lock,
// its record under the pictures lock.
RMstatus DCCGetOSDPictureInfo(DCCVideoSource* source, RMuint32 index, DCCOSDPictureInfo* info) {
  RMstatus status = RM_OK;
  RMuint32 picture = 0;
  if (!info || sim_should_fail("DCCGetOSDPictureInfo", nullptr)) {
    // With a null info sim_should_fail is not asked, because the condition stops at its first
    // half.
    status = info ? RM_ERROR : RM_INVALID_PARAMETER;
  } else {
    std::lock_guard<std::mutex> lock(sdk::ChipLock());
    DCCVideoSource* v = MultiLocked(source);
    if (!v || index >= v->pictures.size()) {
      status = RM_INVALID_PARAMETER;
    } else {
      picture = v->pictures[index];
    }
  }
  if (status == RM_OK) {
    std::lock_guard<std::mutex> lock(sdk::PicturesLock());
    const sdk::PictureRecord* rec = sdk::PictureLocked(picture);
    // The source may be closed between the two locks and take its pictures with it, so the record
    // can be gone by now.
    if (!rec) {
      status = RM_ERROR;
    } else {
      *info = DCCOSDPictureInfo{picture, rec->luma, rec->g.lumaSize, rec->chroma, rec->g.chromaSize};
    }
  }
  sim_trace("DCCGetOSDPictureInfo", "\"index\":%lu,\"picture\":%lu,\"status\":\"%s\"",
            static_cast<unsigned long>(index), static_cast<unsigned long>(picture), RMstatusToString(status));
  return status;
}

// The surface handle is copied under the lock and filled after it is released. A multiple-picture
// source has surface 0 and so gets RM_INVALID_PARAMETER.
RMstatus DCCClearOSDVideoSource(DCCVideoSource* source) {
  RMuint32 surface = 0;
  {
    std::lock_guard<std::mutex> lock(sdk::ChipLock());
    if (DCCVideoSource* v = OsdLocked(source)) surface = v->osdSurface;
  }
  RMstatus status = surface ? sim_surface_fill(surface, 0) : RM_INVALID_PARAMETER;
  sim_trace("DCCClearOSDVideoSource", "\"surface\":%lu,\"status\":\"%s\"", static_cast<unsigned long>(surface),
            RMstatusToString(status));
  return status;
}

// A multiple-picture source passes the check and reports surface 0 with RM_OK.
RMstatus DCCGetOSDVideoSourceInfo(DCCVideoSource* source, RMuint32* surfaceAddress) {
  RMstatus status = RM_OK;
  {
    std::lock_guard<std::mutex> lock(sdk::ChipLock());
    DCCVideoSource* v = OsdLocked(source);
    if (!v || !surfaceAddress) {
      status = RM_INVALID_PARAMETER;
    } else {
      *surfaceAddress = v->osdSurface;
    }
  }
  sim_trace("DCCGetOSDVideoSourceInfo", "\"surface\":%lu,\"status\":\"%s\"",
            static_cast<unsigned long>(status == RM_OK ? *surfaceAddress : 0), RMstatusToString(status));
  return status;
}

RMstatus DCCSetSurfaceSource(struct DCC* pDCC, RMuint32 scalerModuleID, DCCVideoSource* source) {
  RMstatus status = RM_OK;
  RMuint32 surface = 0;
  {
    std::lock_guard<std::mutex> lock(sdk::ChipLock());
    if (!sdk::ValidDccLocked(pDCC)) {
      status = RM_INVALID_PARAMETER;
    } else if (sim_should_fail("DCCSetSurfaceSource", nullptr)) {
      status = RM_ERROR;
    } else if (!source) {
      // A null source empties the input; erasing a scaler that has no entry is harmless.
      sdk::DccCountersLocked().scalerSource.erase(scalerModuleID);
    } else if (DCCVideoSource* v = OsdLocked(source)) {
      // Replaces whatever was on this scaler. Other scalers showing the same source keep it.
      sdk::DccCountersLocked().scalerSource[scalerModuleID] = v;
      surface = v->osdSurface;
      // This value only feeds the trace; the map keeps the source itself. With no picture shown
      // yet (-1) the trace says 0.
      if (v->multiPicture && v->shownPicture >= 0) surface = v->pictures[std::size_t(v->shownPicture)];
    } else {
      status = RM_INVALID_PARAMETER;
    }
  }
  if (status == RM_OK) gfx::NoteLayerChange();
  sim_trace("DCCSetSurfaceSource", "\"scaler\":%lu,\"surface\":%lu,\"status\":\"%s\"",
            static_cast<unsigned long>(scalerModuleID), static_cast<unsigned long>(surface), RMstatusToString(status));
  return status;
}

RMuint32 sim_dcc_osd_sources(void) {
  std::lock_guard<std::mutex> lock(sdk::ChipLock());
  RMuint32 n = 0;
  for (sdk::DccObject* o : sdk::DccObjectsLocked()) {
    auto* v = static_cast<DCCVideoSource*>(o);
    if (o->kind == sdk::DccKind::Video && !o->closed && (v->osdSurface || v->multiPicture)) ++n;
  }
  return n;
}

// Reading closed through the stored pointer relies on closed objects staying allocated until their
// DCC closes.
DCCVideoSource* sim_dcc_scaler_source(RMuint32 scalerModuleID) {
  std::lock_guard<std::mutex> lock(sdk::ChipLock());
  auto& inputs = sdk::DccCountersLocked().scalerSource;
  auto it = inputs.find(scalerModuleID);
  return it == inputs.end() || it->second->closed ? nullptr : it->second;
}

// Gives 0 for an empty input and also for a multiple-picture source, whose osdSurface is never
// set.
RMuint32 sim_dcc_scaler_surface(RMuint32 scalerModuleID) {
  std::lock_guard<std::mutex> lock(sdk::ChipLock());
  auto& inputs = sdk::DccCountersLocked().scalerSource;
  auto it = inputs.find(scalerModuleID);
  return it == inputs.end() || it->second->closed ? 0 : it->second->osdSurface;
}

// Sets the count and does not add to it. With 2, the next two closes of open video sources answer
// RM_PENDING and leave them open, and the third goes through; 0 cancels.
void sim_dcc_close_pending(RMuint32 times) {
  std::lock_guard<std::mutex> lock(sdk::ChipLock());
  sdk::DccCountersLocked().closePending = times;
}
