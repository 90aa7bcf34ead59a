/*
 * Prepares rune data for display: position keys become labels, HTML descriptions become plain
 * text, and icon URLs become local paths. ReplaceHtmlTag works in UTF-16 between two conversions,
 * so its length limit counts UTF-16 units, not bytes. ToPath consults the file system but does not
 * check that the icon itself exists.
 */
#include "text/RuneText.h"

#include <filesystem>

#include "text/Utf.h"

namespace fs = std::filesystem;

namespace LOL_JSON {

namespace {

fs::path Utf8Path(const std::string& s) {
    // char8_t input makes the path read the bytes as UTF-8 instead of the Windows narrow code
    // page.
    return fs::path(std::u8string(s.begin(), s.end()));
}

// Removes every open..close span with at least one character between that
// is not close: what the expressions "<[^>]+>" and "&[^;]+;" match.
std::u16string RemoveSpans(const std::u16string& s, char16_t open, char16_t close) {
    std::u16string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        if (s[i] == open) {
            std::size_t j = s.find(close, i + 1);
            // "<>" has nothing inside, so its "<" is copied as text; so is an opener with no
            // closer.
            if (j != std::u16string::npos && j > i + 1) {
                i = j + 1;
                continue;
            }
        }
        out += s[i++];
    }
    return out;
}

}  // namespace

std::string ToPos(std::string_view data) {
    if (data == "mid") return "中单";
    if (data == "top") return "上单";
    if (data == "adc") return "ADC";
    if (data == "jungle") return "打野";
    if (data == "support") return "辅助";
    return "";
}

std::string ReplaceHtmlTag(std::string_view html, std::string_view title, std::int32_t length) {
    std::u16string s = lol::Utf8ToUtf16(html);
    std::u16string withBreaks;
    withBreaks.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        if (s.compare(i, 4, u"<br>") == 0) {
            withBreaks += u"\r\n";
            i += 4;
        } else {
            withBreaks += s[i++];
        }
    }
    // Line breaks had to be converted before, or <br> would vanish here with the other tags.
    // Entities are dropped, not decoded: "a&nbsp;b" becomes "ab".
    std::u16string text = RemoveSpans(RemoveSpans(withBreaks, u'<', u'>'), u'&', u';');
    if (length > 0 && static_cast<std::size_t>(length) < text.size())
        return lol::Utf16ToUtf8(
            std::u16string_view(text).substr(0, static_cast<std::size_t>(length)));
    if (!title.empty()) return std::string(title) + "\r\n" + lol::Utf16ToUtf8(text);
    return "\r\n" + lol::Utf16ToUtf8(text);
}

std::string ToPath(std::string_view url) {
    std::size_t slash = url.rfind('/');
    std::string last(slash == std::string_view::npos ? url : url.substr(slash + 1));
    std::error_code ec;
    if (!fs::is_directory("RuneIcon", ec)) return std::string(url);
    fs::path p = fs::current_path(ec) / "RuneIcon";
    // A URL ending in "/" leaves last empty and yields the folder itself.
    if (!last.empty()) p /= Utf8Path(last);
    auto u8 = p.u8string();
    return std::string(u8.begin(), u8.end());
}

}  // namespace LOL_JSON
