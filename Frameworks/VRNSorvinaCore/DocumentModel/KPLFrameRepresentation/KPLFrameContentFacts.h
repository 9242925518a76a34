#pragma once

class KPLFrameRepresentation;

// What the text wrap asks of a frame's content at every edit of the frame:
// whether its type handler flows text and whether it lists frames of its own
// (a group). Both are read with one look-up of the content: re-pairing
// spreads edits thousands of frames in one step.
struct KPLFrameContentFacts
{
    bool flowable = false;
    bool nested = false;
};

KPLFrameContentFacts kplFrameContentFacts(const KPLFrameRepresentation &frame);
