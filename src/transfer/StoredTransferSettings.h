/*
 * Answers the senders' questions about transfer settings from a plain TransferValues instead of
 * from widgets. The getters read the public values member at each call, so a change to it counts
 * from the next question on, and the number conversions stay in the base class.
 */
#pragma once
#include "transfer/TransferSettings.h"

#include <stdexcept>

// Transfer settings held as values, where no dialog holds them (the command-line sender).
class StoredTransferSettings : public TransferSettings {
public:
    explicit StoredTransferSettings(TransferValues v = {}) : values(std::move(v)) {}
    TransferValues values;

    bool Checked(Box box) const override {
        switch (box) {
        case Box::EolChar:
            return values.chEolChar;
        case Box::OnError:
            return values.chOnError;
        case Box::EOPstr:
            return values.EOPstrCH;
        case Box::EolDel:
            return values.chEolDel;
        case Box::XferOpt:
            return values.ActiveXfer;
        }
        // Reached only by a value outside the enumeration, since each Box has its case above.
        return false;
    }
    std::string Text(Field field) const override {
        switch (field) {
        case Field::EolChar:
            return values.EolChar;
        case Field::OnErrCH:
            return values.OnErrorCh;
        case Field::EOPstr:
            return values.EOPstr;
        case Field::EolDel:
            return values.EolDel;
        case Field::ReplyTimeout:
            return values.ReplyTimeout;
        }
        return {};
    }
    AutomationRow Row(int n) const override {
        // Rows count from 1 and the arrays from 0: Row(1) reads index 0 and Row(4) index 3, while
        // 0 and 5 throw.
        if (n < 1 || n > AutomationRowCount) throw std::out_of_range("automation row " + std::to_string(n));
        return {values.File[n - 1], values.Send[n - 1], values.Wait[n - 1]};
    }
};
