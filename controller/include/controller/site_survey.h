// The wireless scan's result, read into one site-survey record per access
// point. The text comes from the scan program: every line is bounded and
// checked, and what reaches the screen holds no control byte.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "gui/gui_navigation.h"

// One record of a scan line, or null: a line of more than
// GUI_SURVEY_LINE - 2 bytes (its line end not counted), a line whose
// leading decimal number is 0 or missing (a heading, an empty line), or one
// of fewer than eight space-separated words. Control bytes become '?'; a
// network name of exactly 32 hexadecimal digits is the name written in
// hexadecimal: it becomes those bytes, up to the first NUL.
std::unique_ptr<iwpriv_get_site_survey> ParseSurveyLine(const char* line, std::size_t length);

// Every record of a scan result, in order. Lines end at "\n" (a "\r"
// before it is dropped); the last line may lack its end.
std::vector<std::unique_ptr<iwpriv_get_site_survey>> ParseSiteSurvey(const char* text, std::size_t size);
