#pragma once
#include <cstdint>
#include <string>

// Reads the white-space separated fields of one text line from left to right.
// The line must outlive the scanner. A field that fails to convert is consumed.
class LineScanner {
public:
    explicit LineScanner(const std::string& line) : _p(line.c_str()) {}

    // Next field as text; false when only blanks remain.
    bool Next(std::string& field);
    // Next field as a plain decimal number in unsigned range; false when the
    // field is missing or is anything else ("-1", "2x", "1e3").
    bool NextUnsigned(unsigned& value);
    // Next field as a finite decimal number that fills the whole field (a leading '+' allowed);
    // false for inf, nan, hexadecimal and values beyond the range of double.
    bool NextDouble(double& value);
    // True when only blanks remain.
    bool AtEnd();

private:
    void skipBlanks();
    const char* fieldEnd() const;

    const char* _p;
};
