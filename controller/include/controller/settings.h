// The player's settings: the record read from "/etc/SETUP" (one KEY=value
// line each) and the protocol that changes a setting through the device's
// settings tool.
#pragma once

#include <cstddef>
#include <string>

#include "gui/gui_host.h"
#include "rmdef.h"

// One member per key of the file; a key missing from the file keeps the
// member's previous value. Text members are cut to their capacity - 1.
struct typeKelvaroSettings {
  char netIP[20];             // IP: wired address, "dhcp" for automatic
  char wlanIP[20];            // wIP
  char netDNS[20];            // DNS
  char netGateway[20];        // GATEWAY
  char netNetmask[20];        // NETMASK
  char preferNet[10];         // PREFERNET
  char language[10];          // LANGUAGE
  RMuint32 languageSet;       // LANGUAGESET: 1 when the key is present
  char hostName[20];          // HOSTNAME
  RMuint32 volume;            // VOLUME: decoder level, 0x10000000 is full
  RMint8 brightness;          // BRIGHTNESS
  RMuint8 contrast;           // CONTRAST
  RMuint8 saturation;         // SATUTATION (the key is spelled this way)
  RMuint32 audioOut;          // AUDIOOUT: 150 analog, 151 digital
  RMuint32 audioChannels;     // AUDIOCHANNELS: 152 two, 154 six
  RMuint32 hdmiResolution;    // HDDVIHDMI
  RMuint32 componentResolution;  // HDYBPROUT
  RMuint32 activeVideoOutput;    // ACTIVEVIDEOOUTPUT
  RMuint32 tvStandard;        // TVSTANDARD: 133 NTSC, 134 PAL
  RMuint32 tvOut;             // TVOUT
  RMuint32 hdDviOut;          // HDDVIOUT
  RMuint32 scart;             // SCART
  RMuint32 tvType;            // TVTYPE: 130, 131, 132
  RMuint32 vcdPbc;            // VCDPBC: 140 off, 141 on
  RMuint32 jpegDecode;        // JPEGDECODE: 145 decodes pictures in the video decoder
  RMuint8 parentalLevel;      // DVDPARENTALLEVEL
  char parentalPassword[5];   // DVDPARENTALPASSW
  RMuint8 dvdRegion;          // DVDREGION
  RMuint8 forceNoHdmi;        // FORCENOHDMI
  RMuint32 saverDelay;        // SCREENSAVERDELAY, seconds, 0 off
  RMuint32 fontSize;          // FONTSIZE
  RMuint32 hdmiRate;          // HDMIRATE
  RMuint32 hdmiAbit;          // HDMIABIT
  RMuint32 previewOn;         // PREVIEW
  RMuint32 slideTime;         // SLIDETIME, seconds
  char hdmiMode[20];          // HDMI_MODE
  char sdMode[20];            // SD_MODE
  char componentMode[20];     // COMPONENT_MODE
  char resolution[20];        // RESOLUTION
  RMuint32 btLinks;           // BTLINK
  RMuint32 btUpload;          // BTUPLOAD
  RMuint32 btDownload;        // BTDOWNLOAD
};

// What the reader hands on rather than storing: the file-list order (a
// controller member) and the video-site option bits, applied at once.
struct typeSettingsHooks {
  void (*sortMode)(void* user, RMuint32 mode);
  void (*youtube)(void* user, const char* value);
  void* user;
};

// Reads the text of a settings file into the record. Lines are taken
// whole: lines of 0 or 1 bytes and lines that begin with a line feed or
// "#" are skipped; a line feed at the end is removed (a carriage return
// stays); the key is the text before the first "=", the value the text
// after the last. Numbers are signed decimal (no number: 0) stored in the
// member's width; unknown keys are ignored.
void ParseSettings(const char* text, std::size_t size, typeKelvaroSettings* settings,
                   const typeSettingsHooks* hooks = nullptr);

// "LoadSettings()", then the file at a device path through ParseSettings.
// RM_ERROR after "LoadSettings() error, open %s failed\n" when it cannot be
// read; the record is then unchanged.
RMstatus LoadSettingsFile(const char* devicePath, typeKelvaroSettings* settings,
                          const typeSettingsHooks* hooks = nullptr);

// The settings tool, "/etc/SETUP_set KEY VALUE", run as one argument vector.
// A text value (typed by the user) with a control character or a leading
// "-" is refused: no run, RM_ERROR. Numbers go as decimal, u32 members
// unsigned and the others signed (BRIGHTNESS may be negative). A failing
// tool is printed and answers RM_ERROR. `label` ("exec1", "exec3") prints
// the command once run; null prints nothing.
RMstatus SetupSetText(const char* key, const std::string& value, const char* label = nullptr);
// The same for a secret (a key, a password): the printed line ends after
// the key, and a refusal names only the key.
RMstatus SetupSetSecret(const char* key, const std::string& value, const char* label = nullptr);
RMstatus SetupSetNumber(const char* key, RMuint32 value, const char* label = nullptr);
RMstatus SetupSetNumber(const char* key, RMint32 value, const char* label = nullptr);
// The settings' firmware scripts: the save that makes the changes permanent,
// the restart.
constexpr const char* kSetupSaveScript = "/upgrade/setup_save.sh";
constexpr const char* kRebootScript = "/upgrade/reboot.sh";
// Runs kSetupSaveScript.
RMstatus SetupSave();
// A text the settings tool takes as a value: no option, no control character.
bool SetupValueAcceptable(const std::string& value);
// Runs a firmware script of the settings (restore, reboot); a failing status
// is printed.
RMstatus SetupRunScript(const char* path);

// The values the setup pages' labels show, copied from the record.
void SetupValuesFromSettings(const typeKelvaroSettings& settings, guiSetupValues* out);
