#include "framework/ui/tessel/ChoiceAttachment.h"

#include "framework/ui/Help.h"

namespace varnel::tessel
{
namespace
{
    constexpr int titleLength = 32;
}

ChoiceAttachment::ChoiceAttachment (GlassDropdown& dropdownToDrive, juce::AudioParameterChoice& parameterToDrive,
                                    juce::UndoManager* undoManager, const juce::StringArray& help)
    : dropdown (&dropdownToDrive), parameter (&parameterToDrive), helpTexts (help),
      attachment (
          parameterToDrive, [this] (float) { valueChanged(); }, undoManager)
{
    auto& d = dropdownToDrive;
    d.getText = [this] { return parameter->choices[parameter->getIndex()]; };
    d.getIndex = [this] { return parameter->getIndex(); };
    d.getCount = [this] { return parameter->choices.size(); };
    d.onSelect = [this] (int index) { choose (index); };
    d.buildMenu = [this] (juce::PopupMenu& menu)
    {
        const auto current = parameter->getIndex();
        for (int i = 0; i < parameter->choices.size(); ++i)
        {
            // The menu can outlive the dropdown and this attachment: its items act only while the
            // dropdown exists and still has its hook.
            juce::PopupMenu::Item item (parameter->choices[i]);
            item.setTicked (i == current)
                .setAction (
                    [i, target = dropdown]
                    {
                if (target != nullptr && target->onSelect)
                    target->onSelect (i);
                });
            menu.addItem (std::move (item));
        }
    };

    d.setTitle (parameter->getName (titleLength));
    valueChanged(); // now, even when the attachment's first update comes later (built off the message thread)
    attachment.sendInitialUpdate();
}

ChoiceAttachment::~ChoiceAttachment()
{
    if (dropdown != nullptr)
    {
        dropdown->getText = nullptr;
        dropdown->getIndex = nullptr;
        dropdown->getCount = nullptr;
        dropdown->onSelect = nullptr;
        dropdown->buildMenu = nullptr;
    }
}

void ChoiceAttachment::choose (int index)
{
    const auto clamped = juce::jlimit (0, juce::jmax (parameter->choices.size() - 1, 0), index);

    // JUCE's own complete gesture skips an unchanged value; a choice in the menu is a gesture even then.
    attachment.beginGesture();
    parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) clamped));
    attachment.endGesture();
}

void ChoiceAttachment::valueChanged()
{
    if (dropdown == nullptr)
        return;

    dropdown->repaint();

    const auto index = parameter->getIndex();
    if (index < helpTexts.size())
        setHelp (*dropdown, helpTexts[index]);
}
} // namespace varnel::tessel
