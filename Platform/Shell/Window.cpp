/*
 * Connects a root controller's view to the window, sizes it and makes the window the application's
 * key window. The controller and its view are not owned, yet the destructor reads both, so they
 * must outlive the window or be detached first.
 */
#include "Window.h"

#include "Application.h"
#include "Driver.h"
#include "View.h"
#include "ViewController.h"

#include <utility>

namespace platform::shell {

Window::Window(const Rect& bounds)
    : m_bounds(bounds)
{
}

Window::~Window()
{
    // The view may have been given to another window since, whose link must stay.
    if (m_root && m_root->GetView() && m_root->GetView()->m_window == this)
        m_root->GetView()->m_window = nullptr;
    if (Application* app = Application::Shared(); app && app->KeyWindow() == this)
        app->SetKeyWindow(nullptr);
}

void Window::SetRootViewController(ViewController* controller)
{
    if (m_root && m_root->GetView())
        m_root->GetView()->m_window = nullptr;
    m_root = controller;
    if (m_root && m_root->GetView())
        m_root->GetView()->m_window = this;
}

void Window::LayoutForOrientation(int orientation)
{
    if (!m_root || !m_root->GetView())
        return;
    Size size = m_bounds.size;
    // Swaps only if the shape disagrees with the orientation: 320 by 480 becomes 480 by 320 for
    // landscape. Starting from m_bounds keeps repeated rotations from adding up.
    if (IsLandscape(orientation) != (size.width > size.height))
        std::swap(size.width, size.height);
    View* view = m_root->GetView();
    // Covers a view set on the controller after it became the root, since SetView leaves m_window
    // alone.
    view->m_window = this;
    view->SetFrame(Rect{{0.0f, 0.0f}, size});
}

void Window::MakeKeyAndVisible()
{
    Application* app = Application::Shared();
    if (app)
        app->SetKeyWindow(this);
    if (m_visible)
        return;
    // Set before the callbacks, so a nested call returns early.
    m_visible = true;
    if (!m_root)
        return;
    if (!m_root->m_loaded) {
        m_root->m_loaded = true;
        m_root->ViewDidLoad();
    }
    // Runs after ViewDidLoad, so a view set there is sized before ViewWillAppear.
    LayoutForOrientation(app ? app->InterfaceOrientation() : kOrientationPortrait);
    m_root->ViewWillAppear(false);
}

void* Window::NativeHandle() const
{
    Application* app = Application::Shared();
    return app ? app->GetDriver().NativeWindow() : nullptr;
}

} // namespace platform::shell
