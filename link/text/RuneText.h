// The text helpers of the rune views: positions, descriptions without
// their HTML, and icon paths.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace LOL_JSON {

std::string ToPos(std::string_view data);
std::string ReplaceHtmlTag(std::string_view html, std::string_view title, std::int32_t length);
std::string ToPath(std::string_view url);

}  // namespace LOL_JSON
