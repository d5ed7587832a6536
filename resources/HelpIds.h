// The help viewer's tool bar.
#pragma once

#define IDC_HELP_FORWARD_BUTTON 10830
#define IDC_HELP_BACK_BUTTON 10831
#define IDC_HELP_CONTENTS_BUTTON 10832
#define IDC_HELP_KEYS_BUTTON 10833
#define IDC_HELP_INDEX_BUTTON 10834
// The zoom field, as on a document window's bar.
#define IDC_HELP_ZOOM 10596
