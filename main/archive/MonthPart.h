#pragma once
// The two month sectors an hourly or daily archive walk reads: the previous
// month's and the current month's.
namespace vorn {

enum class MonthPart { Previous, Current };

}  // namespace vorn
