#pragma once

#include "shared/forms/MsgBox.h"

#include <QList>
#include <QStringList>

/// Answers the programs' message boxes in a test: records every box and gives the scripted
/// answers in order. A box with no scripted answer gets OK, or its default button.
class ScriptedMsgBox
{
public:
    ScriptedMsgBox()
    {
        shared::setMsgBoxResponder([this](const shared::MsgBoxCall &call) {
            calls.append(call);
            if (!answers.isEmpty())
                return answers.takeFirst();
            return call.defaultButton;
        });
    }
    ~ScriptedMsgBox() { shared::setMsgBoxResponder({}); }
    ScriptedMsgBox(const ScriptedMsgBox &) = delete;
    ScriptedMsgBox &operator=(const ScriptedMsgBox &) = delete;

    void answer(shared::MsgBoxResult result) { answers.append(result); }

    QStringList prompts() const
    {
        QStringList list;
        for (const auto &call : calls)
            list << call.prompt;
        return list;
    }

    void clear()
    {
        calls.clear();
        answers.clear();
    }

    QList<shared::MsgBoxCall> calls;
    QList<shared::MsgBoxResult> answers;
};
