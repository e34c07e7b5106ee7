#pragma once

class AppField;

namespace pos {

// Money and quantity fields of the counter take digits and "." only: a minus sign cannot be typed.
void noNegatives(AppField* field);

} // namespace pos
