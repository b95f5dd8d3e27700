// The six senders: each sets InquiryKind, takes the device address, builds its frame with the
// CRC in TxFrame and hands it to SendFrame.
#include "main/TForm1.h"
#include "platform/Errors.h"
#include "port/Frames.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

// The number is truncated to 8 bits, so 300 becomes 44.
uint8_t TForm1::AddressFromEdit2() const { return uint8_t(StrToInt(Edit2->text())); }

// The only sender that takes the address from the record itself, counts inquiries and re-arms the
// auto poll; both happen only after SendFrame succeeded.
bool TForm1::SendInquiry(TInquiry q) {
    InquiryKind = q.Kind;
    const int length = BuildRead03(TxFrame.data(), uint8_t(q.Address), q);
    if (!SendFrame(TxFrame.data(), length, q.AnswerLength)) return false;
    ++InquiryCount;
    StaticTextAllEnquiry->setText(QString::number(InquiryCount));
    if (CheckBoxAuto->isChecked()) ArmAutoPoll();
    return true;
}

// Same frame as SendInquiry, but addressed to the device typed in Edit2 rather than q.Address.
bool TForm1::SendInquiryTun(TInquiry q) {
    InquiryKind = q.Kind;
    const int length = BuildRead03(TxFrame.data(), AddressFromEdit2(), q);
    return SendFrame(TxFrame.data(), length, q.AnswerLength);
}

// The function-6 answer is the 8-byte echo of the request.
bool TForm1::SendInquiryWrite06(TInquiry q) {
    InquiryKind = q.Kind;
    const int length = BuildWrite06(TxFrame.data(), uint8_t(q.Address), q);
    return SendFrame(TxFrame.data(), length, 8);
}

bool TForm1::SendInquiryWrite16Long(TInquiry q) {
    InquiryKind = q.Kind;
    const int length = BuildWrite16Long(TxFrame.data(), AddressFromEdit2(), q);
    return SendFrame(TxFrame.data(), length, 8);
}

bool TForm1::SendInquiryWrite16(TInquiry q) {
    InquiryKind = q.Kind;
    const uint8_t address = AddressFromEdit2();
    const int length = BuildWrite16(TxFrame.data(), address, q);
    // The throw comes before SendFrame, so nothing is sent and no answer is awaited.
    if (length == 0)
        throw EError(QStringLiteral("Запись %1 регистров одним запросом невозможна (не более %2)")
                         .arg(q.RegisterCount)
                         .arg(kMaxWrite16Registers));
    return SendFrame(TxFrame.data(), length, 8);
}

bool TForm1::SendInquiryRead20(TInquiry q) {
    InquiryKind = q.Kind;
    const int length = BuildRead20(TxFrame.data(), AddressFromEdit2(), q);
    return SendFrame(TxFrame.data(), length, q.AnswerLength);
}

// Fills kind, start register and count; addresses are left as they are.
void TForm1::InitInquiryRecords() {
    struct Fixed {
        TInquiry* record;
        uint8_t kind;
        uint16_t start;
        uint16_t count;
    };
    const Fixed reads[] = {
        {&LinkMaxValInquiry, 25, 0x800, 8}, {&ReadMaxValInquiry, 26, 0x800, 8},
        {&LinkSchemeInquiry, 27, 0x210, 1}, {&ReadSchemeInquiry, 28, 0x210, 1},
        {&CalibValuesInquiry, 29, 0, 58},   {&CurrLinkInquiry, 30, 0x216, 1},
        {&CurrStatusInquiry, 31, 0x214, 1},
    };
    for (const Fixed& f : reads) {
        f.record->Kind = f.kind;
        f.record->StartRegister = f.start;
        f.record->RegisterCount = f.count;
        // A function-3 answer is address, function, byte count, 2 bytes per register and a 2-byte
        // CRC: 58 registers give 121 bytes.
        f.record->AnswerLength = uint16_t(5 + 2 * f.count);
    }
    const Fixed writes[] = {
        {&CalibRefInquiry, 13, 0x700, 2},  {&CurrRefInquiry, 14, 0, 2},
        {&MaxValWriteInquiry, 20, 0, 8},   {&CalibCommandInquiry, 37, 0, 2},
        {&CurrStepInquiry, 33, 0, 2},      {&CurrModeInquiry, 33, 0, 2},
        {&CurrLimitInquiry, 32, 0x2FE, 2},
    };
    // Writes get no AnswerLength, because their senders always expect 8 bytes.
    for (const Fixed& f : writes) {
        f.record->Kind = f.kind;
        f.record->StartRegister = f.start;
        f.record->RegisterCount = f.count;
    }
}
