// The main page's selection types: what m_mainSelectType holds once the
// user has chosen a part of the main page. The navigation reads the video,
// music and photo values through the host interface, so these are its
// values under the controller's names.
#pragma once

#include "gui/gui_host.h"
#include "rmdef.h"

constexpr RMuint32 kSelectVideo = GUI_MAIN_SELECT_VIDEO;  // video files
constexpr RMuint32 kSelectMusic = GUI_MAIN_SELECT_MUSIC;  // music files
constexpr RMuint32 kSelectPhoto = GUI_MAIN_SELECT_PHOTO;  // pictures
constexpr RMuint32 kSelectServices = 164;                 // the services pages
constexpr RMuint32 kSelectSetup = 165;                    // the setup pages
