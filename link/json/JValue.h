// A parsed JSON value. Numbers keep the text they were written as, so a
// number read into a text field becomes exactly that text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lol {

class JValue {
  public:
    enum class Kind : std::uint8_t { Null, Bool, Int, Float, String, Array, Object };
    struct Member;

    JValue() = default;
    static JValue Bool(bool b);
    static JValue String(std::string s);
    static JValue Integer(std::int64_t i);

    // Reads one JSON value. None on malformed text, trailing non-blank text,
    // a leading byte-order mark or more than 64 nested containers.
    static std::optional<JValue> Parse(std::string_view text);

    Kind kind() const { return kind_; }
    bool isNull() const { return kind_ == Kind::Null; }
    bool isNumber() const { return kind_ == Kind::Int || kind_ == Kind::Float; }
    bool boolean() const { return b_; }
    // Integers outside the signed 64-bit range are kept as Float with their text.
    std::int64_t integer() const { return i_; }
    double number() const { return kind_ == Kind::Int ? static_cast<double>(i_) : d_; }
    // String content, or a number's text as written.
    const std::string& text() const { return s_; }
    const std::vector<JValue>& items() const { return items_; }
    const std::vector<Member>& members() const { return members_; }
    // Last member of that exact name, or null.
    const JValue* find(std::string_view key) const;

    // Compact JSON text of this value.
    std::string Dump() const;
    void DumpTo(std::string& out) const;

    bool operator==(const JValue& o) const;

  private:
    friend class JValueBuilder;
    Kind kind_ = Kind::Null;
    bool b_ = false;
    std::int64_t i_ = 0;
    double d_ = 0;
    std::string s_;
    std::vector<JValue> items_;
    std::vector<Member> members_;
};

struct JValue::Member {
    std::string key;
    JValue value;
    bool operator==(const Member&) const = default;
};

// Appends s as a JSON string: only the quotation mark, the backslash and
// control characters are escaped; everything else is written as it is.
void AppendJsonString(std::string& out, std::string_view s);

}  // namespace lol
