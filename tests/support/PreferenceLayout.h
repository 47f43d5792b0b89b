#pragma once

#include "FakeGlobalHotKey.h"
#include "LumenoObject.h"
#include "PreferenceView.h"
#include "PreferenceWindow.h"
#include "ShortcutKeyBox.h"
#include "ShortcutsView.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QImage>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>

namespace lumeno::test {

// The preferences window as the running program lays it out, made in this process, which shares
// the program's style, fonts and screen: where its controls sit (positions from the window's
// top-left corner, in its own logical pixels) and what it shows. It is never put on the screen.
class PreferenceLayout
{
public:
    PreferenceLayout()
        : m_store(m_dir.path() + "/defaults.json"), m_state(m_store),
          m_window(makePreferenceWindow(m_state, {m_store, m_hotKey}))
    {
        m_window->setAttribute(Qt::WA_DontShowOnScreen);
        m_window->show();
    }
    ~PreferenceLayout() { delete m_window; }
    PreferenceLayout(const PreferenceLayout &) = delete;
    PreferenceLayout &operator=(const PreferenceLayout &) = delete;

    QSize size() const { return m_window->size(); }
    int tabCount() const { return tabs()->count(); }
    QString tabText(int tab) const { return tabs()->tabText(tab); }
    QPoint tab(int tab) const
    {
        const QTabBar *bar = tabs()->tabBar();
        return bar->mapTo(m_window, bar->tabRect(tab).center());
    }
    QPoint okButton() const { return centreOf(m_window->preferenceView()->okButton()); }
    // The shortcut's box on the Shortcuts page; the probe turns to that page.
    QRect keyBox()
    {
        const QWidget *box = shortcutsPage()->keyBox();
        return QRect(box->mapTo(m_window, QPoint(0, 0)), box->size());
    }
    // The window as it looks on the Shortcuts page with this shortcut in the box, while recording
    // or not ("Type something" is what an empty recording shows).
    QImage shortcutsPicture(const QString &hotKey, bool recording)
    {
        shortcutsPage();
        m_state.setEditHotKey(recording);
        m_state.setHotKey(hotKey);
        // The box lays its text out anew on the next turn of the event loop, as it does on screen.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        return m_window->grab().toImage();
    }

private:
    QTabWidget *tabs() const { return m_window->preferenceView()->tabView(); }
    ShortcutsView *shortcutsPage()
    {
        tabs()->setCurrentIndex(PreferenceView::Shortcuts);
        return m_window->preferenceView()->shortcutsView();
    }
    QPoint centreOf(const QWidget *widget) const
    {
        return widget->mapTo(m_window, widget->rect().center());
    }

    QTemporaryDir m_dir;
    UserDefaults m_store;
    LumenoObject m_state;
    FakeGlobalHotKey m_hotKey;
    PreferenceWindow *m_window;
};

} // namespace lumeno::test
