// A small test harness for the Windows programs (no gtest for mingw-w64):
// TEST_CASE registers a case, CHECK/CHECK_EQ record failures and go on,
// REQUIRE stops the case. The program ends with "N passed, N failed".
#pragma once

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace check {

struct Stop {};

void Register(const char* name, std::function<void()> body);
void Fail(const char* file, int line, const std::string& what);
int RunAll(int argc, char** argv);

template <class T>
std::string Show(const T& value) {
    std::ostringstream out;
    out << value;
    return out.str();
}
inline std::string Show(const std::string& value) {
    return "\"" + value + "\"";
}
inline std::string Show(const char* value) {
    return Show(std::string(value));
}
template <class T>
std::string Show(const std::vector<T>& values) {
    std::string out = "{";
    for (std::size_t i = 0; i < values.size(); ++i) out += (i ? ", " : "") + Show(values[i]);
    return out + "}";
}

struct Registrar {
    Registrar(const char* name, std::function<void()> body) { Register(name, std::move(body)); }
};

}  // namespace check

#define CHECK_CAT2(a, b) a##b
#define CHECK_CAT(a, b) CHECK_CAT2(a, b)
#define TEST_CASE(name)                                                                  \
    static void CHECK_CAT(test_, name)();                                                \
    static check::Registrar CHECK_CAT(registrar_, name)(#name, &CHECK_CAT(test_, name)); \
    static void CHECK_CAT(test_, name)()

#define CHECK(cond)                                                       \
    do {                                                                  \
        if (!(cond)) check::Fail(__FILE__, __LINE__, "CHECK(" #cond ")"); \
    } while (0)
#define CHECK_MSG(cond, msg)                                                                   \
    do {                                                                                       \
        if (!(cond)) check::Fail(__FILE__, __LINE__, "CHECK(" #cond "): " + std::string(msg)); \
    } while (0)
#define CHECK_EQ(a, b)                                                         \
    do {                                                                       \
        const auto& check_a_ = (a);                                            \
        const auto& check_b_ = (b);                                            \
        if (!(check_a_ == check_b_))                                           \
            check::Fail(__FILE__, __LINE__,                                    \
                        #a " == " #b "\n    left:  " + check::Show(check_a_) + \
                            "\n    right: " + check::Show(check_b_));          \
    } while (0)
#define REQUIRE(cond)                                              \
    do {                                                           \
        if (!(cond)) {                                             \
            check::Fail(__FILE__, __LINE__, "REQUIRE(" #cond ")"); \
            throw check::Stop{};                                   \
        }                                                          \
    } while (0)
