// Short date pictures in the Windows notation ("M/d/yyyy", "dd.MM.yy",
// 'quoted text'): the year widened to four digits, and the picture filled in
// by hand for values the system refuses to format.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kdk {

// Every year run shorter than four letters ("y", "yy", "yyy") becomes
// "yyyy", so no century is lost; quoted text is left alone.
std::string widen_year(std::string_view picture);

// Appends the picture filled with the numbers as read, in the picture's
// order: "d" and "M" plain, "dd" and "MM" with two digits at least, any year
// run as the plain number. Day and month names and the era need a real date
// and are left out; other characters and quoted text are copied.
void fill_date_picture(std::string_view picture, std::int32_t year, std::int32_t month,
                       std::int32_t day, std::string& out);

}  // namespace kdk
