#pragma once

#include "DocumentModel/KPLGenericStyleRepresentation/KPLGenericStyleRepresentation.h"
#include "TextSystem/VRNTextAttachment/VRNTextAttachment.h"

#include "Text/MutableAttributedString.h"

#include <functional>

class VRNTextStorage;

// Handled attachments, text fields and style representations on any
// attributed string: the backing string of a text storage, text copied out
// of one, text built for insertion or the pasteboard. Searches answer
// NotFound, {NotFound, 0} or null when nothing matches and never throw for
// an index outside the string. Marked text without its leading attachment
// character is reported to the thread's error tracker ("Text field
// corrupted. No leading text attachment character found!").
namespace VRNSorvinaCore {

using TextAttachmentBlock =
    std::function<void(const VRNTextAttachmentPtr &, const platform::Range &, bool *stop)>;

// U+FFFC whose only attribute is the attachment.
platform::MutableAttributedStringPtr
attributedStringWithHandledAttachment(const VRNTextAttachmentPtr &attachment);
bool hasAttachmentCharacterAtIndex(const platform::AttributedString &text, qint64 index);
// The handled attachment on the character at index, or null.
VRNTextAttachmentPtr handledAttachmentAtIndex(const platform::AttributedString &text, qint64 index);
bool containsHandledAttachments(const platform::AttributedString &text);
qint64 characterIndexOfHandledAttachment(const platform::AttributedString &text,
                                         const VRNTextAttachment *attachment);
// The outermost field holding index: {attachment index, field length}.
platform::Range rangeForTextFieldAtIndex(const platform::AttributedString &text, qint64 index);
platform::Range rangeForTextFieldContentsAtIndex(const platform::AttributedString &text,
                                                 qint64 index);
// The nearest attachment character before index, or NotFound.
qint64 previousAttachmentCharacter(const platform::AttributedString &text, qint64 index);
qint64 findNextTextAttachmentOfHandler(const platform::AttributedString &text,
                                       const VRNTextAttachmentHandlerProtocol *handler,
                                       qint64 startIndex, bool wrap);
// handler null: any; subType NotFound: any.
platform::Range rangeOfAttachmentInRange(const platform::AttributedString &text,
                                         const platform::Range &range,
                                         const VRNTextAttachmentHandlerProtocol *handler,
                                         qint64 subType, VRNTextAttachmentPtr *attachment,
                                         bool forward);
void enumerateTextAttachmentsInRange(const platform::AttributedString &text,
                                     const platform::Range &range, unsigned options,
                                     const TextAttachmentBlock &block);
void enumerateTextAttachmentsOfHandler(const platform::AttributedString &text,
                                       const VRNTextAttachmentHandlerProtocol *handler,
                                       qint64 subType, const platform::Range &range,
                                       unsigned options, const TextAttachmentBlock &block);
QList<VRNTextAttachmentPtr> attachmentsOfHandler(const platform::AttributedString &text,
                                                 const VRNTextAttachmentHandlerProtocol *handler,
                                                 qint64 subType,
                                                 const QList<platform::Range> &ranges);
QList<VRNTextAttachmentPtr> attachmentsOfHandler(const platform::AttributedString &text,
                                                 const VRNTextAttachmentHandlerProtocol *handler,
                                                 qint64 subType, const platform::Range &range);
QList<VRNTextAttachmentPtr> handledAttachmentsInRanges(const platform::AttributedString &text,
                                                       const QList<platform::Range> &ranges,
                                                       bool editablesOnly);
QList<VRNTextAttachmentPtr> handledAttachmentsInRange(const platform::AttributedString &text,
                                                      const platform::Range &range,
                                                      bool editablesOnly);
// Run by run; a representation of several runs is listed once per run.
QList<KPLGenericStyleRepresentationPtr>
styleRepresentationsInRange(const platform::AttributedString &text, const platform::Range &range);
void fixUsersOfHandledAttachmentsInRange(const platform::AttributedString &text,
                                         const platform::Range &range, platform::Object *user);
void fixUsersOfStyleRepresentationsInRange(const platform::AttributedString &text,
                                           const platform::Range &range,
                                           KPLStyleRepresentationUser *user);

// Removes text-field marking wherever it runs past its field.
void fixTextFieldContentAttributesInRange(platform::MutableAttributedString &text,
                                          const platform::Range &range);
// Prepares copied text for a new owner (null: none): representations with a
// user become new ones (same style, no hints) for it, those without a style
// leave their run, and every handled attachment becomes a copy for it.
// keepOverrideHints gives the new representations the hints of the old
// (texts saved to be put back).
void fixAsCopyForUser(platform::MutableAttributedString &text, VRNTextStorage *user,
                      bool keepOverrideHints = false);

// Regenerates the text fields in the range that report that they need it
// (the last first, since each changes the length of what follows).
void updateTextFieldsInRange(VRNTextStorage &storage, const platform::Range &range,
                             const KPLObjectPtr &documentModel);

} // namespace VRNSorvinaCore
