// Digits typed for the player: at most six, sent as one number with
// SELECT, forgotten on any other key or when timer 14 runs out.
#include <cstdlib>

#include "controller/gui_core.h"
#include "controller/key_filter.h"
#include "gui/gui_navigation.h"
#include "player/media_player_iface.h"

namespace {

// Collects digit keys in numericInput, whose length is numericCount and which ends in NUL after
// each key. HandleNumericInput appends a digit and starts the timer again, CheckNumericInput drops
// the entry on a foreign key, and SendNumericInput converts the text and clears it whatever the
// player answers.
constexpr RMuint32 kNumericTicks = 30;  // 3 s

char DigitOf(RMremoteKey key) { return key == RM_HW_KEY_0 ? '0' : static_cast<char>('1' + (key - RM_HW_KEY_1)); }

}  // namespace

RMstatus GuiCore::HandleNumericInput(RMremoteKey key) {
  if (!IsDigitKey(key)) return RM_ERROR;
  const char c = DigitOf(key);
  // The navigation is offered the digit first; one it accepts is not collected here.
  if (m_pnav && NavCharacterInput(c) == RM_OK) return RM_OK;
  // A digit after a full entry discards the entry and is itself lost.
  if (numericCount >= kNumericInputDigits) {
    ResetNumericInput();
    return RM_ERROR;
  }
  numericInput[numericCount++] = c;
  numericInput[numericCount] = '\0';
  SetTimer(TIMER_NUMERIC, kNumericTicks);
  return RM_OK;
}

RMstatus GuiCore::CheckNumericInput(RMremoteKey key) {
  if (key == RM_HW_SELECT || IsDigitKey(key)) return RM_OK;
  ResetNumericInput();
  return RM_ERROR;
}

RMstatus GuiCore::ResetNumericInput() {
  KillTimer(TIMER_NUMERIC, 0);
  numericCount = 0;
  numericInput[0] = '\0';
  return RM_OK;
}

RMstatus GuiCore::SendNumericInput() {
  RMuint32 number = static_cast<RMuint32>(std::strtoul(numericInput, nullptr, 10));
  RMstatus status = RM_ERROR;
  if (m_context->player) status = m_context->player->InterpretCommand(RM_KEY_NUMERIC_ENTRY, &number);
  ResetNumericInput();
  return status;
}
