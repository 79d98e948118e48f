#pragma once

#include <QString>

#include <cstddef>

class HorizontalMenuButton;
class VerticalMenuButton;

// A command code that runs nothing: a variant listed in a menu without a command of its own.
constexpr int kNoCommand = -1;

// One variant of a split button, as a panel declares it. Text and tooltip are translated in the
// panel's context; the icon is relative to the panel's icon folder.
struct RibbonVariant {
    const char *key;
    const char *text;
    const char *icon;
    const char *toolTip;
    int code;
    bool separatorBefore = false;
    // Handed to the command once it has started, as typed at its first prompts: the variant's own
    // kind of a command that offers several (a polygonal cloud, a polar array). Null: none.
    const char *option = nullptr;
};

// A panel's fixed table of variants for one split button, in menu order.
class VariantList {
  public:
    template <std::size_t N>
    constexpr VariantList(const RibbonVariant (&table)[N]) : m_first(table), m_count(N) {}

    const RibbonVariant *begin() const { return m_first; }
    const RibbonVariant *end() const { return m_first + m_count; }
    // The first variant whose key equals `key` exactly; null when none does.
    const RibbonVariant *find(const QString &key) const;

  private:
    const RibbonVariant *m_first;
    std::size_t m_count;
};

// Lists the variants in the split button's menu through the widget kit, with their tooltips
// and the separators the table asks for. `iconFolder` ends with "/".
void addVariants(HorizontalMenuButton *button, const char *context, const QString &iconFolder,
                 VariantList variants);
void addVariants(VerticalMenuButton *button, const char *context, const QString &iconFolder,
                 VariantList variants);
