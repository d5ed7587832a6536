/*
 * Builds a form submission from a page's controls and turns it into a URL record to load.
 * MakeFormSubmission picks the form and the submitting element. SubmitForm then walks the form's
 * controls in document order, and AddFormPair adds each name and value to the url-encoded pairs
 * and, for a multipart encoding, to a message made by the registered maker. The address decides
 * the rest: a mailto address becomes a mail record, a form that does not post gets the pairs as
 * its query, and a post to an HTTP or HTTPS record gets the body and content type. Failures go
 * into the submission's error field, and SubmitForm then returns an empty handle. The multipart
 * and key-text makers are globals set through the Register functions; a form that needs one while
 * it is null fails with an error.
 */
#include "layout/FormSubmission.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <unordered_map>

#include "html/HtmlElement.h"
#include "html/HtmlTables.h"
#include "layout/FormControl.h"
#include "layout/FormEncoding.h"
#include "layout/LayoutElement.h"
#include "net/UrlNames.h"
#include "net/UrlRecord.h"
#include "net/UrlRegistry.h"
#include "net/UrlSchemeParts.h"
#include "security/PasswordSeal.h"

namespace {
// While null, a multipart form fails with kSubmitNoMultipart.
FormMultipartMaker* g_multipartMaker = nullptr;
// While null, choosing a key size in a KEYGEN fails the submission with kSubmitNoKeyMaker.
KeygenTextMaker g_keygenMaker = nullptr;

// An image name this long or longer sends no coordinates.
constexpr size_t kImageNameLimit = 4098;
// Key text of this size or more is cut to one byte less.
constexpr uint32_t kKeygenTextSize = 16384;
const char kUrlencoded[] = "application/x-www-form-urlencoded";
const char kMultipartFormData[] = "multipart/form-data";

// Lowercases each character of the text and compares it to the prefix as given, so the prefix must
// be written in lower case. A null text, or one shorter than the prefix, never matches;
// "MAILTO:a@b" matches "mailto:".
bool StartsWithNoCase(const char* text, const char* prefix) {
    const size_t n = std::strlen(prefix);
    if (!text || std::strlen(text) < n) return false;
    for (size_t i = 0; i < n; ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    }
    return true;
}

bool IsMailto(const char* action) {
    return StartsWithNoCase(action, "mailto:");
}

// The controls of the page's layout boxes by their elements.
std::unordered_map<const HtmlElement*, FormControl*> ControlsOfLayout(LayoutElement* layout) {
    std::unordered_map<const HtmlElement*, FormControl*> controls;
    // Walks the whole layout tree; when two boxes share an element, the later box's control is
    // kept.
    for (TreeNode* n = layout; n; n = n->NextInOrder(false)) {
        auto* box = static_cast<LayoutElement*>(n);
        if (box->GetKind() != LayoutElement::kFormControlBox) continue;
        auto* controlBox = static_cast<FormControlBox*>(box);
        if (controlBox->Control() && controlBox->Element())
            controls[controlBox->Element()] = controlBox->Control();
    }
    return controls;
}

// The value an option sends: its VALUE, else its text without leading spaces.
std::string OptionValue(const HtmlElement* option) {
    const FormFieldRecord* r = option->GetFormField();
    if (r && r->value.Get()) return r->value.Get();
    std::string text = OptionText(option);
    // Only leading spaces are dropped: " a b " sends "a b ".
    const size_t start = text.find_first_not_of(' ');
    return start == std::string::npos ? std::string() : text.substr(start);
}

// The control's value is a comma-separated list of 1-based positions. In a KEYGEN the first
// positions are the key sizes and the rest are the options. With 3 sizes and options A and B,
// "2,5" makes a key for the second size and then sends B's value (5 - 3 - 1 gives index 1).
void AddSelectPairs(FormSubmission& s, const std::string& name, const HtmlElement* e, FormControl* control) {
    std::string numbers;
    if (!control || !control->GetValue(numbers)) return;
    const std::vector<const HtmlElement*> options = SelectOptions(e);
    const FormFieldRecord* r = e->GetFormField();
    const size_t sizes = e->Type() == kTagKeygen ? KeygenSizes().size() : 0;
    for (const char* p = numbers.c_str(); *p;) {
        const int32_t n = CommaFieldToInt(p, 1);
        // A position in neither range is skipped without an error.
        if (n >= 1 && static_cast<size_t>(n) <= sizes) {
            // The key entries are the sizes before the options. A form
            // whose key is not made is not sent without it.
            std::string text;
            if (!g_keygenMaker)
                s.error = kSubmitNoKeyMaker;
            else if (!g_keygenMaker(static_cast<int>(KeySizeFromChoice(n)), r ? r->encType.Get() : nullptr,
                                      text))
                s.error = kSubmitNoKey;
            // A key that cannot be made ends this select and, through s.error, the whole
            // submission.
            if (s.error != kSubmitOk) return;
            if (text.size() >= kKeygenTextSize) text.resize(kKeygenTextSize - 1);
            AppendEncodedPair(s, name, &text);
        } else if (n >= 1 && static_cast<size_t>(n) - sizes <= options.size()) {
            const std::string value = OptionValue(options[static_cast<size_t>(n) - sizes - 1]);
            AppendEncodedPair(s, name, &value);
        }
        // A list with no further comma ends after this position.
        const char* comma = std::strchr(p, ',');
        if (!comma) break;
        p = comma + 1;
    }
}

// Sends the click point as NAME.x and NAME.y, or as plain x and y when the image has no name; "go"
// clicked at (12, 7) sends go.x=12 and go.y=7.
void AddImagePairs(FormSubmission& s, const char* name) {
    const size_t length = name ? std::strlen(name) : 0;
    if (length >= kImageNameLimit) return;
    const std::string base = length ? std::string(name) + "." : std::string();
    const std::string x = std::to_string(s.x), y = std::to_string(s.y);
    AppendEncodedPair(s, base + "x", &x);
    AppendEncodedPair(s, base + "y", &y);
}

// The address the form goes to, without its fragment.
std::string FormAddress(const FormFieldRecord& form, const UrlHandle& page, std::string& fragment) {
    const char* action = form.action.Get();
    if (!action || !*action) {
        std::string address = page.GetName() ? page.GetName() : "";
        int slashes = 0;
        for (char c : address) slashes += c == '/';
        if (slashes < 3) address += '/';
        return address;
    }
    std::string address = action;
    // Everything after the first '#' goes back through fragment, so the registry gets the address
    // and the fragment separately.
    const size_t hash = address.find('#');
    if (hash != std::string::npos) {
        fragment = address.substr(hash + 1);
        address.resize(hash);
    }
    return address;
}

// The finished multipart message of the submission; null (the reason in
// the submission's error) when it cannot be made.
std::unique_ptr<UploadSource> FinishMultipart(FormSubmission& s) {
    // Finish reports its own error code, and kSubmitNothing stands in when it gives none. The
    // builder is dropped either way, so Finish cannot run twice.
    int error = 0;
    std::unique_ptr<UploadSource> message = s.multipart->Finish(error);
    s.multipart.reset();
    if (!message) s.error = error ? error : kSubmitNothing;
    return message;
}

// A form to a "mailto:" address goes as a mail, whatever its method: the
// record, when loaded, sends it to the address (up to a "?") with the pairs
// or the multipart message as its body.
UrlHandle MailForm(FormSubmission& s, UrlRegistry& registry, const std::string& address,
                   const char* encType) {
    // The address is resolved against the submission's base; if it does not resolve to a mailto
    // record, the submission ends with kSubmitNothing.
    UrlHandle url = registry.Find(&s.base, address.c_str(), nullptr, true);
    if (url.IsEmpty() || url->GetScheme() != kSchemeMailto) {
        s.error = kSubmitNothing;
        return UrlHandle();
    }
    // Drops the scheme and any query: "mailto:a@b?subject=x" leaves "a@b"; find gives npos without
    // a '?', and min then keeps the whole text.
    std::string to = address.substr(std::strlen("mailto:"));
    to.resize(std::min(to.size(), to.find('?')));
    url->SetMailTo(to.c_str());
    url->SetMailSubject(kFormMailSubject);
    if (s.multipart) {
        std::unique_ptr<UploadSource> message = FinishMultipart(s);
        if (!message) return UrlHandle();
        url->SetMailMessage(std::move(message));
    } else {
        // Without a multipart message, the url-encoded pairs are the body, labelled with the
        // form's ENCTYPE or the url-encoded type.
        url->SetMailBody(s.pairs.c_str(), encType && *encType ? encType : kUrlencoded);
    }
    return url;
}

bool IsHttpRecord(const UrlHandle& url) {
    const int scheme = url.IsEmpty() ? -1 : url->GetScheme();
    return scheme == kSchemeHttp || scheme == kSchemeHttps;
}
}  // namespace

// Returns the first form-control box, in tree order, whose element is the given one; null when the
// element is null or has no box.
FormControlBox* FindControlBox(LayoutElement* layout, const HtmlElement* element) {
    for (TreeNode* n = layout; n && element; n = n->NextInOrder(false)) {
        auto* box = static_cast<LayoutElement*>(n);
        if (box->GetKind() == LayoutElement::kFormControlBox && box->Element() == element) {
            return static_cast<FormControlBox*>(box);
        }
    }
    return nullptr;
}

// Returns the first element in document order whose form-field record has exactly this name. FORM
// and OPTION records are not checked.
HtmlElement* FindFieldByName(HtmlElement* root, const char* name) {
    for (HtmlElement* e = root; e && name; e = e->NextInOrder()) {
        const FormFieldRecord* r =
            e->Type() != kTagForm && e->Type() != kTagOption ? e->GetFormField() : nullptr;
        if (r && r->name.Get() && std::strcmp(r->name.Get(), name) == 0) return e;
    }
    return nullptr;
}

void RegisterFormMultipartMaker(FormMultipartMaker* maker) {
    g_multipartMaker = maker;
}
void RegisterKeygenTextMaker(KeygenTextMaker maker) {
    g_keygenMaker = maker;
}

FormSubmission::FormSubmission(HtmlElement* element, HtmlElement* form, const UrlHandle& base, int16_t x,
                               int16_t y)
    : element(element), base(base), form(form), x(x), y(y) {}

FormSubmission::~FormSubmission() = default;

// An enclosing FORM wins. Otherwise the last FORM before the element in document order is used,
// counted from the tree's root, and null when there is none.
HtmlElement* FindFormOf(HtmlElement* element) {
    for (HtmlElement* e = element; e; e = e->Parent()) {
        if (e->Type() == kTagForm) return e;
    }
    // The nearest FORM before the element in document order.
    HtmlElement* form = nullptr;
    HtmlElement* root = element;
    while (root && root->Parent()) root = root->Parent();
    for (HtmlElement* e = root; e && e != element; e = e->NextInOrder()) {
        if (e->Type() == kTagForm) form = e;
    }
    return form;
}

// Each pair goes into the url-encoded text and, when there is one, into the multipart message as
// well, so either can become the body. firstPair is passed in and then cleared, so only the first
// call sees it true. A null value goes into the multipart message as empty.
void AppendEncodedPair(FormSubmission& s, const std::string& name, const std::string* value) {
    AppendUrlPair(s.pairs, s.firstPair, name.c_str(), value ? value->data() : nullptr,
                  value ? value->size() : 0);
    s.firstPair = false;
    if (s.multipart) s.multipart->AddField(name, value ? *value : std::string());
}

// Without a multipart message, or when the names split into no paths, the names go as a plain
// pair. Otherwise the url-encoded text still gets the names, and the multipart message gets the
// files themselves.
void AddFilePart(FormSubmission& s, const std::string& name, const std::string& fileNames) {
    if (!s.multipart) {
        AppendEncodedPair(s, name, &fileNames);
        return;
    }
    const std::vector<std::string> paths = SplitUploadFileNames(fileNames.c_str());
    if (paths.empty()) {
        AppendEncodedPair(s, name, &fileNames);
        return;
    }
    AppendUrlPair(s.pairs, s.firstPair, name.c_str(), fileNames.data(), fileNames.size());
    s.firstPair = false;
    s.multipart->AddFiles(name, paths);
}

// Elements that are not INPUTs get type 0, so the switch filters INPUT types only. Reset and plain
// buttons never send. A submit button sends only when it did the submitting, and an image sends
// only its click point, only when it submitted, and even without a name.
void AddFormPair(FormSubmission& s, HtmlElement* e, FormControl* control) {
    const FormFieldRecord* r = e ? e->GetFormField() : nullptr;
    if (!r) return;
    const int type = e->Type() == kTagInput ? r->fieldType : 0;
    const char* name = r->name.Get();
    switch (type) {
        case kFieldReset:
        case 9:
        case kFieldButton:
            return;
        case kFieldSubmit:
            if (e != s.element) return;
            break;
        case kFieldImage:
            if (e == s.element) AddImagePairs(s, name);
            return;
        default:
            break;
    }
    // Every other field needs a non-empty NAME.
    if (!name || !*name) return;
    if (e->Type() == kTagSelect || e->Type() == kTagKeygen) {
        AddSelectPairs(s, name, e, control);
        return;
    }
    // The control's own text, whatever its length and even when the user
    // emptied it: the default VALUE only stands in for a field without one.
    std::string value;
    if (control) {
        if (!control->GetValue(value)) return;
    } else if (type == kFieldCheckbox || type == kFieldRadio) {
        return;
    } else {
        // With no control, the current value comes first, then VALUE, then empty.
        value = !r->currentValue.empty() ? r->currentValue : (r->value.Get() ? r->value.Get() : "");
    }
    if (type == kFieldFile) {
        // An empty file field sends nothing.
        if (!value.empty()) AddFilePart(s, name, value);
        return;
    }
    AppendEncodedPair(s, name, &value);
}

UrlHandle SubmitForm(FormSubmission& s, LayoutElement* layout) {
    // An ISINDEX bypasses pair building: the text from the controls of its INPUT children goes to
    // SubmitIsindex.
    if (s.form && s.form->Type() == kTagIsindex) {
        // An ISINDEX sends the words typed into its one field.
        std::string typed;
        for (HtmlElement* e = s.form->FirstChild(); e; e = e->NextSibling()) {
            FormControlBox* box = e->Type() == kTagInput ? FindControlBox(layout, e) : nullptr;
            if (box && box->Control()) (void)box->Control()->GetValue(typed);
        }
        s.error = kSubmitOk;
        UrlHandle url = SubmitIsindex(s.form, s.base, typed.c_str());
        if (url.IsEmpty()) s.error = kSubmitNothing;
        return url;
    }
    const FormFieldRecord* form = s.form ? s.form->GetFormField() : nullptr;
    UrlRegistry* registry = UrlRegistry::Instance();
    if (!form || !registry) {
        s.error = kSubmitNothing;
        return UrlHandle();
    }
    // Clears what an earlier submission left, so the same FormSubmission can be submitted again.
    s.firstPair = true;
    s.pairs.clear();
    s.multipart.reset();
    s.error = kSubmitOk;
    const char* action = form->action.Get();
    const char* encType = form->encType.Get();
    // A multipart message is used only when ENCTYPE starts with "multipart/form-data", in any
    // letter case; any other type uses the url-encoded pairs alone.
    if (encType && StartsWithNoCase(encType, kMultipartFormData)) {
        if (!g_multipartMaker) {
            s.error = kSubmitNoMultipart;
            return UrlHandle();
        }
        s.multipart = g_multipartMaker->Make(encType, IsMailto(action) ? 5 : 8);
        if (!s.multipart) {
            s.error = kSubmitNoMultipart;
            return UrlHandle();
        }
    }
    if (form->target.Get()) s.target = form->target.Get();

    // Controls are indexed by element once, so each field below is a map lookup rather than a walk
    // of the tree.
    const auto controls = ControlsOfLayout(layout);
    for (HtmlElement* e = s.form->NextControlOfForm(form->formNumber, false); e;
         e = e->NextControlOfForm(form->formNumber, false)) {
        const int type = e->Type() == kTagInput ? e->GetFormFieldType() : 0;
        // Hidden and image fields are sent from their element's record, without a control.
        if (type == kFieldHidden || type == kFieldImage) {
            AddFormPair(s, e, nullptr);
            continue;
        }
        const auto found = controls.find(e);
        // An element whose layout has no control box sends nothing.
        if (found != controls.end()) AddFormPair(s, e, found->second);
        // Checked after every field: a key or message failure drops the multipart message and
        // stops the submission.
        if (s.error != kSubmitOk) {
            s.multipart.reset();
            return UrlHandle();
        }
    }

    std::string fragment;
    std::string address = FormAddress(*form, s.base, fragment);
    // The mailto test comes after the pairs are gathered, and it applies whatever the form's
    // method.
    if (IsMailto(address.c_str())) {
        UrlHandle mail = MailForm(s, *registry, address, encType);
        if (!mail.IsEmpty()) mail->SetFormPending(true);
        return mail;
    }
    // Only a form whose method is 2 posts; any other value sends the pairs in the address.
    const bool post = form->method == 2;
    if (!post) {
        if (address.empty() || address.back() != '?') address += '?';
        address += s.pairs;
    }
    UrlHandle url =
        registry->Find(&s.base, address.c_str(), fragment.empty() ? nullptr : fragment.c_str(), post);
    if (url.IsEmpty()) return url;
    url->SetFormPending(true);
    // A post to a record that is neither HTTP nor HTTPS comes back with no method or body set.
    if (!post || !IsHttpRecord(url)) return url;
    url->SetHttpMethod(kMethodPost);
    // The finished multipart message becomes the upload body, typed with ENCTYPE as given;
    // otherwise the pairs are the body, typed with ENCTYPE or the url-encoded type.
    if (s.multipart) {
        std::unique_ptr<UploadSource> body = FinishMultipart(s);
        if (!body) return UrlHandle();
        url->SetUploadObject(std::move(body), true);
        url->SetPostContentType(encType);
    } else {
        url->SetPostData(s.pairs.c_str(), true);
        url->SetPostContentType(encType && *encType ? encType : kUrlencoded);
    }
    return url;
}

namespace {
// Text areas, text fields and password fields count as text entries for the Enter rule below.
bool IsTextEntry(const HtmlElement* e) {
    if (e->Type() == kTagTextarea) return true;
    const int type = e->Type() == kTagInput ? e->GetFormFieldType() : 0;
    return type == kFieldText || type == kFieldPassword;
}
}  // namespace

// An enclosing ISINDEX is both the submitter and the form. Otherwise FindFormOf picks the form,
// and the result is null when that form has no record.
std::unique_ptr<FormSubmission> MakeFormSubmission(HtmlElement* control, const UrlHandle& page,
                                                   LayoutElement* layout, int16_t x, int16_t y) {
    for (HtmlElement* e = control; e; e = e->Parent()) {
        if (e->Type() != kTagIsindex) continue;
        auto submission = std::make_unique<FormSubmission>(e, e, page, x, y);
        submission->layout = layout;
        return submission;
    }
    HtmlElement* form = control ? FindFormOf(control) : nullptr;
    const FormFieldRecord* record = form ? form->GetFormField() : nullptr;
    if (!record) return nullptr;
    HtmlElement* submitter = control;
    // Enter in a text field submits only when the form has exactly one text-entry field; a form
    // with two, such as a name and a password, gives null. The submitter then becomes the form's
    // first submit button, or null when it has none, so no submit pair is sent.
    if (control->Type() == kTagInput && control->GetFormFieldType() == kFieldText) {
        // Enter in a text field: only a form of one text-entry field goes.
        int entries = 0;
        HtmlElement* firstSubmit = nullptr;
        for (HtmlElement* e = form->NextControlOfForm(record->formNumber, false); e;
             e = e->NextControlOfForm(record->formNumber, false)) {
            entries += IsTextEntry(e);
            if (!firstSubmit && e->Type() == kTagInput && e->GetFormFieldType() == kFieldSubmit)
                firstSubmit = e;
        }
        if (entries != 1) return nullptr;
        submitter = firstSubmit;
    }
    auto submission = std::make_unique<FormSubmission>(submitter, form, page, x, y);
    submission->layout = layout;
    if (record->target.Get()) submission->target = record->target.Get();
    return submission;
}

// Resets the control box of each of the form's fields except hidden and image fields. The boxes
// are indexed by element once, and the later box wins when two share an element.
void ResetForm(HtmlElement* formElement, LayoutElement* layout) {
    const FormFieldRecord* form = formElement ? formElement->GetFormField() : nullptr;
    if (!form) return;
    std::unordered_map<const HtmlElement*, FormControlBox*> boxes;
    for (TreeNode* n = layout; n; n = n->NextInOrder(false)) {
        auto* box = static_cast<LayoutElement*>(n);
        if (box->GetKind() == LayoutElement::kFormControlBox && box->Element()) {
            boxes[box->Element()] = static_cast<FormControlBox*>(box);
        }
    }
    for (HtmlElement* e = formElement->NextControlOfForm(form->formNumber, false); e;
         e = e->NextControlOfForm(form->formNumber, false)) {
        const int type = e->Type() == kTagInput ? e->GetFormFieldType() : 0;
        if (type == kFieldHidden || type == kFieldImage) continue;
        const auto found = boxes.find(e);
        if (found != boxes.end()) found->second->Reset();
    }
}

UrlHandle SubmitIsindex(HtmlElement* isindex, const UrlHandle& page, const char* typed) {
    UrlRegistry* registry = UrlRegistry::Instance();
    if (!registry) return UrlHandle();
    const IsIndexRecord* record = isindex ? isindex->RecordAs<IsIndexRecord>() : nullptr;
    std::string address;
    if (record && record->action.Get() && *record->action.Get()) {
        address = record->action.Get();
    } else {
        address = page.GetName() ? page.GetName() : "";
        const size_t query = address.find('?');
        if (query != std::string::npos) address.resize(query);
    }
    address += '?';
    address += IsindexQuery(typed);
    // Passes false here, as SubmitForm does for a form that does not post.
    return registry->Find(&page, address.c_str(), nullptr, false);
}
