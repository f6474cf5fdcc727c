#include "SubScreenMainMenu.h"

#include <new>

SubScreenMainMenu* SubScreenMainMenu::s_instance = nullptr;
SubScreenMovieObject SubScreenMainMenu::s_movie;

SubScreenMainMenu::SubScreenMainMenu() : SubScreen("Media/UI/Canvas/common/main_menu.swf")
{
}

SubScreenMainMenu* SubScreenMainMenu::Create()
{
    if (s_instance)
        return s_instance;
    s_instance = new (std::nothrow) SubScreenMainMenu();
    if (s_instance)
        TavFlashManager::AddListener(s_instance);
    return s_instance;
}

void SubScreenMainMenu::Destroy()
{
    delete s_instance;
    s_instance = nullptr;
    s_movie.Release();
}
