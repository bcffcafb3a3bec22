#pragma once

#include <stdexcept>
#include <string>

namespace tv {

// A failure as routines report it to the operator: a number and a description.
class Failure : public std::runtime_error {
public:
    Failure(int number, const std::string& description)
        : std::runtime_error(description), m_number(number)
    {
    }
    int number() const { return m_number; }
    std::string description() const { return what(); }

    static Failure typeMismatch() { return {13, "Type mismatch"}; }
    static Failure overflow() { return {6, "Overflow"}; }
    static Failure invalidPropertyValue() { return {380, "Invalid property value"}; }

private:
    int m_number;
};

} // namespace tv
