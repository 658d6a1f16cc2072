/*
 * Checks how a title becomes a file name in place, and how line ends are stripped by themselves.
 * Both tables run through one helper that copies the text to a writable buffer, applies the
 * function passed as a pointer and reads the result back up to the first NUL.
 */
#include "feedsmith/file_names.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Runs the cleaning on a heap buffer of exactly the text's size, so that a
// write past its end is caught by the address sanitizer.
std::string Clean(const std::string& text, void (*fn)(char*) = make_good_filename) {
  std::vector<char> buf(text.begin(), text.end());
  buf.push_back('\0');
  fn(buf.data());
  return std::string(buf.data());
}

// Slashes, shell characters and control bytes each turn into one underscore, and only a leading
// dot does: "../../etc" gives "_._.._etc". The line end goes before that, so "\n" gives an empty
// name. Names stop at 128 bytes.
TEST(FileNamesTest, TitlesBecomeOneSafeComponent) {
  struct Case {
    std::string title;
    std::string name;
  } cases[] = {
      {"Plain title\n", "Plain title"},
      {"Windows line\r\n", "Windows line"},
      {".hidden/clip?*", "_hidden_clip__"},
      {".", "_"},
      {"..", "_."},
      {"..\n", "_."},
      {"../../etc", "_._.._etc"},
      {"a`b/c%d*e?f$g&h\\i~j\"k", "a_b_c_d_e_f_g_h_i_j_k"},
      {"it's; (kept)", "it's; (kept)"},
      {"-leading dash", "-leading dash"},
      {"\x01x\x1fy\x7fz\t", "_x_y_z_"},
      {"inner\nline", "inner_line"},
      {"Caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac", "Caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac"},
      {"\n", ""},
      {"\r\n", ""},
      {"", ""},
      {std::string(200, 'a') + "\n", std::string(128, 'a')},
      {std::string(128, 'b') + "\n", std::string(128, 'b')},
      {std::string(127, 'c') + "\r\n", std::string(127, 'c')},
      {std::string(126, 'd') + "\r\n", std::string(126, 'd')},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Clean(c.title), c.name) << "title \"" << c.title << "\"";
  }
}

// "a\n\n\n" keeps one of its three line ends.
TEST(FileNamesTest, NewlineRemovalLooksAtTwoCharactersAtMost) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"a\n", "a"},   {"a\r\n", "a"},   {"a\n\r", "a"}, {"a\n\n\n", "a\n"},
      {"a\r\r\n", "a\r"}, {"\n", ""}, {"", ""},      {"abc", "abc"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Clean(c.in, remove_newline), c.out);
  }
}

}  // namespace
