/*
 * The constructor only hands the base class its movie path.
 */
#include "SubScreenMainMenu.h"

SubScreenMainMenu::SubScreenMainMenu() : SubScreen("Media/UI/Canvas/common/main_menu.swf")
{
}
