/*
 * Turns a virtual key code and a Carbon modifier mask into the forms hosts take: a Qt key
 * combination, or text for the portal and for sway, made of modifier names in table order and the
 * xkb keysym name joined by '+'. An unknown key code, or a keysym with no name, gives nullopt.
 */
#include "ShortcutTriggers.h"

#include "../CarbonModifiers.h"
#include "../VirtualKeyCodes.h"

#include <QStringList>
#include <array>
#include <xkbcommon/xkbcommon.h>

namespace lumeno::ShortcutTriggers {

namespace {

// One modifier as the two text forms name it, in the order they are written.
struct ModifierName
{
    // The bit tested in the mask the caller passes.
    quint32 carbonMask;
    const char *portal;
    const char *sway;
};

// Command is Control and control is Super here, as everywhere in the program (CarbonModifiers.h).
constexpr std::array<ModifierName, 4> kModifierNames{{
    {CarbonModifiers::cmdKey, "CTRL", "Ctrl"},
    {CarbonModifiers::optionKey, "ALT", "Alt"},
    {CarbonModifiers::shiftKey, "SHIFT", "Shift"},
    {CarbonModifiers::controlKey, "LOGO", "Mod4"},
}};

QString keysymName(quint32 keysym)
{
    std::array<char, 64> name{};
    // A result of zero or less means no name; the zeroed buffer keeps any name written terminated.
    if (xkb_keysym_get_name(keysym, name.data(), name.size()) <= 0)
        return {};
    return QString::fromLatin1(name.data());
}

// `form` picks the column, portal or sway. For example Command and Shift with a key whose keysym
// is named "a" give "CTRL+SHIFT+a" for the portal and "Ctrl+Shift+a" for sway.
std::optional<QString> joined(quint32 keyCode, quint32 carbonModifiers,
                              const char *ModifierName::*form)
{
    const auto key = VirtualKeyCodes::forCode(keyCode);
    if (!key)
        return std::nullopt;
    const QString name = keysymName(key->keysym);
    if (name.isEmpty())
        return std::nullopt;
    QStringList parts;
    // Modifiers always come in table order, whatever bits are set; the key name comes last.
    for (const ModifierName &modifier : kModifierNames)
        if (carbonModifiers & modifier.carbonMask)
            parts << QString::fromLatin1(modifier.*form);
    parts << name;
    return parts.join(QLatin1Char('+'));
}

} // namespace

std::optional<QKeyCombination> qtKeyCombination(quint32 keyCode, quint32 carbonModifiers)
{
    const auto key = VirtualKeyCodes::forCode(keyCode);
    if (!key)
        return std::nullopt;
    Qt::KeyboardModifiers modifiers = qtModifiersFromCarbon(carbonModifiers);
    // Keypad keys carry KeypadModifier, so Qt tells them apart from the main keys of the same
    // symbol.
    if (VirtualKeyCodes::isKeypad(*key))
        modifiers |= Qt::KeypadModifier;
    return QKeyCombination(modifiers, Qt::Key(key->qtKey));
}

std::optional<QString> portalTrigger(quint32 keyCode, quint32 carbonModifiers)
{
    return joined(keyCode, carbonModifiers, &ModifierName::portal);
}

std::optional<QString> swayKeys(quint32 keyCode, quint32 carbonModifiers)
{
    return joined(keyCode, carbonModifiers, &ModifierName::sway);
}

} // namespace lumeno::ShortcutTriggers
