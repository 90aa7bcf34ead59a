#pragma once

#include <stdexcept>
#include <string>

// The link's own failure: what an operation raises when it "fails".
class LinkError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};
