#pragma once

// Where the inventory's tabs and item cards show on the 1024 x 768 screen,
// for the program tests that touch them (the canvas's stage and the screen
// share their coordinates there).

namespace tavtest {

// Tab n of the category row.
constexpr float ShopTabX(int n)
{
    return 70.0f + static_cast<float>(n) * 124.0f + 56.0f;
}
inline constexpr float kShopTabY = 158.0f;
// Card n of the item grid: five cards a row, 166 pixels apart, the rows 190
// pixels apart.
constexpr float ShopCellX(int n)
{
    return 70.0f + static_cast<float>(n % 5) * 166.0f + 75.0f;
}
inline constexpr float kShopCellY = 236.0f + 90.0f;
constexpr float ShopCellY(int n)
{
    return kShopCellY + static_cast<float>(n / 5) * 190.0f;
}

} // namespace tavtest
