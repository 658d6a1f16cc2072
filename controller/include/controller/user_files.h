// The user's files under /etc that outlive a restart (the resume records,
// the video site's user list): the firmware script that makes them
// permanent after a change.
#pragma once

constexpr const char* kUserSaveScript = "/upgrade/user_save.sh";
