/*
 * Lays out a result view over a throwaway settings store and reports where each control's centre
 * falls, in the view's own coordinates.
 */
#include "PopoverLayout.h"

#include "ContentView.h"
#include "CopyIcon.h"
#include "TextPane.h"
#include "TextTabView.h"

#include <QImage>
#include <QPushButton>
#include <QToolButton>

namespace lumeno::e2e {

// Declaration order matters: the directory exists before the store writes in it, and the state
// exists before the view uses it.
PopoverLayout::PopoverLayout()
    : m_store(m_dir.path() + "/defaults.json"), m_state(m_store),
      m_view(new ContentView(&m_state, QImage(10, 10, QImage::Format_RGB32)))
{
    m_view.setAttribute(Qt::WA_DontShowOnScreen);
    m_view.show();
}

QPoint PopoverLayout::ocrButton() const
{
    return centre(m_view.ocrButton());
}

QPoint PopoverLayout::translateButton() const
{
    return centre(m_view.translateButton());
}

QPoint PopoverLayout::targetMenuButton() const
{
    return centre(m_view.targetMenuButton());
}

QPoint PopoverLayout::ocrCopyIcon() const
{
    return centre(m_view.textTabView()->ocrPane()->copyIcon());
}

QPoint PopoverLayout::translationCopyIcon() const
{
    return centre(m_view.textTabView()->translationPane()->copyIcon());
}

QPoint PopoverLayout::centre(const QWidget *widget) const
{
    // The widget must sit inside the view, since mapTo walks its parents.
    return widget->mapTo(&m_view, widget->rect().center());
}

} // namespace lumeno::e2e
