// RUA instances: boards present, absent boards and injected failures.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "rua.h"
#include "sdk_test_support.h"
#include "sim/sim_core.h"

namespace {

// Checks which board numbers an instance can be created on. Each table row sets the board count by
// environment or by call, sets an optional list of injected failures, and gives the status
// expected for one board. A separate test covers null arguments and two instances on one board.
struct BoardCase {
  const char* name;
  const char* boardsEnv;  // SIM_BOARDS, null: unset
  RMint32 boardsSet;      // sim_board_count_set, -1: none
  const char* failList;
  RMuint32 board;
  RMstatus status;
};
void PrintTo(const BoardCase& c, std::ostream* os) { *os << c.name; }

class RuaBoards : public testing::TestWithParam<BoardCase> {};

TEST_P(RuaBoards, CreateAnswersAsTheChipWould) {
  // Declared before the environment override, so on leaving the test the variable is restored
  // first and the simulator is reset last.
  sdktest::SimReset reset;
  sdktest::ScopedEnv boards("SIM_BOARDS", GetParam().boardsEnv);
  sim_board_count_set(GetParam().boardsSet);
  sim_fail_set(GetParam().failList);
  // Starts as a non-null pointer that is no instance, so finding null after a failed create proves
  // that the call cleared it. It is never dereferenced.
  struct RUA* chip = reinterpret_cast<struct RUA*>(this);  // must be cleared on failure
  EXPECT_EQ(RUACreateInstance(&chip, GetParam().board), GetParam().status);
  if (GetParam().status == RM_OK) {
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(RUADestroyInstance(chip), RM_OK);
  } else {
    EXPECT_EQ(chip, nullptr);
  }
}

// Boards count from 0, so a count of 3 accepts board 2 and refuses board 3. A count that is not a
// number acts as one board. A count set by call wins over the environment: 2 against "1" makes
// board 1 available. A failure name with ":1" hits board 1 only, and without a suffix it also hits
// board 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, RuaBoards,
    testing::Values(BoardCase{"DefaultBoardZero", nullptr, -1, nullptr, 0, RM_OK},
                    BoardCase{"DefaultHasNoBoardOne", nullptr, -1, nullptr, 1, RM_ERROR},
                    BoardCase{"DefaultHasNoBoardThree", nullptr, -1, nullptr, 3, RM_ERROR},
                    BoardCase{"HugeBoardNumber", nullptr, -1, nullptr, 0xffffffffu, RM_ERROR},
                    BoardCase{"EnvThreeBoards", "3", -1, nullptr, 2, RM_OK},
                    BoardCase{"EnvThreeBoardsNotFour", "3", -1, nullptr, 3, RM_ERROR},
                    BoardCase{"EnvBadValueIsOneBoard", "many", -1, nullptr, 1, RM_ERROR},
                    BoardCase{"EnvNoBoards", "0", -1, nullptr, 0, RM_ERROR},
                    BoardCase{"SetOverridesEnv", "1", 2, nullptr, 1, RM_OK},
                    BoardCase{"InjectedFailure", nullptr, -1, "RUACreateInstance", 0, RM_ERROR},
                    BoardCase{"InjectedForOtherBoard", "2", -1, "RUACreateInstance:1", 0, RM_OK},
                    BoardCase{"InjectedForThisBoard", "2", -1, "RUACreateInstance:1", 1, RM_ERROR},
                    BoardCase{"OtherCallInjected", nullptr, -1, "RMCreateZone", 0, RM_OK}),
    [](const testing::TestParamInfo<BoardCase>& tp) { return std::string(tp.param.name); });

TEST(Rua, BadArgumentsAreRefused) {
  EXPECT_EQ(RUACreateInstance(nullptr, 0), RM_INVALID_PARAMETER);
  EXPECT_EQ(RUADestroyInstance(nullptr), RM_INVALID_PARAMETER);
  struct RUA* a = nullptr;
  struct RUA* b = nullptr;
  ASSERT_EQ(RUACreateInstance(&a, 0), RM_OK);
  ASSERT_EQ(RUACreateInstance(&b, 0), RM_OK);  // a second program on the same board
  // Both instances are alive at the same time and have their own handles, so each needs its own
  // destroy.
  EXPECT_NE(a, b);
  EXPECT_EQ(RUADestroyInstance(a), RM_OK);
  EXPECT_EQ(RUADestroyInstance(b), RM_OK);
}

}  // namespace
