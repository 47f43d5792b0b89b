#pragma once

#include "LumenoObject.h"
#include "ResultView.h"
#include "UserDefaults.h"

#include <QPoint>
#include <QSize>
#include <QTemporaryDir>

namespace lumeno::e2e {

// Where the result popover's controls sit, relative to its top-left corner: the same widgets
// laid out in the test's process, which shares the program's style, fonts and screens. Shown, so
// that every nested layout places its widgets, but never mapped.
class PopoverLayout
{
public:
    PopoverLayout();

    QSize size() const { return m_view.size(); }
    QPoint ocrButton() const;
    QPoint translateButton() const;
    QPoint targetMenuButton() const;
    QPoint ocrCopyIcon() const;
    QPoint translationCopyIcon() const;

private:
    QPoint centre(const QWidget *widget) const;

    QTemporaryDir m_dir;
    UserDefaults m_store;
    LumenoObject m_state;
    ResultView m_view;
};

} // namespace lumeno::e2e
