#pragma once

// The status bar's panels, left to right: what tabs and features name when they set the text of
// one.
enum TStatusPanelId {
    TextPanel = 0,
    PopupPanel,
    SecurePanel,
    PrivacyPanel,
    ProgressPanel,
    ZonePanel
};
