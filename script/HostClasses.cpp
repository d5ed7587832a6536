// The property tables of the host classes beyond window and document, what
// assigning a host property sends to the host, and the methods the host
// performs for documents, forms, form elements, location and history.
#include <cstring>

#include "script/BuiltinClasses.h"
#include "script/Builtins.h"
#include "script/EngineState.h"
#include "script/Evaluator.h"
#include "script/EventHandler.h"
#include "script/PrimitiveValues.h"
#include "script/PropertyNameTable.h"

namespace {

// The document methods form the range 1017 to 1021. PerformHostMethod sends a window handle along
// with them and with history go.
enum HostMethodId { kFirstDocumentMethod = 1017, kLastDocumentMethod = 1021, kHistoryGo = 1109 };
constexpr int kDocumentClass = 1;
constexpr int kLocationClass = 29;
// Passed as the token to setValue when location assign sets the location.
constexpr int kPlainAssignment = 322;

HostObject* AsHostObject(EngineValue* v) {
    return v && v->IsHostObject() ? static_cast<HostObject*>(v) : nullptr;
}

// One class's names: built-in functions by id, then host values, then host objects.
struct NamedBuiltin {
    const char* name;
    int id;
};
// A lookup tries the builtins first, then the values, then the objects, each by name. formElement
// adds the shared name, type, value and form names after the class's own.
struct ClassTable {
    const NamedBuiltin* builtins;
    size_t builtinCount;
    const char* const* values;
    size_t valueCount;
    const char* const* objects;
    size_t objectCount;
    bool formElement;  // also answers the form-element base names
};

// LIST expands to an array and its element count, and NONE to an empty pair, so each table row is
// three pairs plus the flag.
#define LIST(array) array, sizeof array / sizeof array[0]
#define NONE nullptr, 0

const NamedBuiltin kFormMethods[] = {{"reset", 1084}, {"submit", 1085}};
const char* const kFormValues[] = {"name", "target", "method", "action", "encoding", "onreset", "onsubmit"};
const char* const kFormObjects[] = {"elements"};
const char* const kBaseValues[] = {"name", "type", "value"};
const char* const kBaseObjects[] = {"form"};
const char* const kButtonValues[] = {"onclick"};
const char* const kCheckValues[] = {"onclick", "checked", "defaultChecked"};
const NamedBuiltin kTextMethods[] = {{"blur", 1089}, {"focus", 1090}, {"select", 1091}};
const char* const kPasswordValues[] = {"onblur", "onfocus", "onchange"};
const char* const kTextValues[] = {"onblur", "onfocus", "onchange", "defaultValue"};
const char* const kSelectValues[] = {"length", "selectedIndex", "value", "onchange"};
const char* const kOptionValues[] = {"text", "index", "value", "selected", "defaultSelected"};
const NamedBuiltin kHistoryMethods[] = {{"back", 1107}, {"forward", 1108}, {"go", 1109}};
const char* const kHistoryValues[] = {"length"};
const char* const kImageValues[] = {"src",    "name",   "width",    "height", "lowsrc",  "hspace",
                                    "vspace", "border", "complete", "onload", "onabort", "onerror"};
const char* const kLinkValues[] = {"href",   "protocol", "host",   "hostname", "port",        "pathname",
                                   "search", "hash",     "target", "onclick",  "onmouseover", "onmouseout"};
const NamedBuiltin kLocationMethods[] = {{"assign", 1022}, {"reload", 1102}, {"replace", 1103}};
const char* const kLocationValues[] = {"href", "protocol", "host",   "hostname",
                                       "port", "pathname", "search", "hash"};
const char* const kMimeTypeValues[] = {"name", "suffixes", "description", "enabledPlugin"};
const NamedBuiltin kNavigatorMethods[] = {{"javaEnabled", 1110}, {"taintEnabled", 1111}};
const char* const kNavigatorValues[] = {"appName", "appVersion", "appCodeName", "userAgent"};
const char* const kPluginValues[] = {"name", "filename", "description", "mimeTypes"};

// Shared by classes that differ only in id; the other tables are function statics in TableOf.
const ClassTable kBaseTable = {NONE, NONE, NONE, true};
const ClassTable kButtonTable = {NONE, LIST(kButtonValues), NONE, true};
const ClassTable kCheckTable = {NONE, LIST(kCheckValues), NONE, true};
const ClassTable kPasswordTable = {LIST(kTextMethods), LIST(kPasswordValues), NONE, true};
const ClassTable kTextTable = {LIST(kTextMethods), LIST(kTextValues), NONE, true};

// Classes with no entry here, such as 0, 1, 6, 24 and 33, get null, and so
// LookUpFormAndBrowserClass gives them the default answer.
const ClassTable* TableOf(int hostClass) {
    static const ClassTable form = {LIST(kFormMethods), LIST(kFormValues), LIST(kFormObjects), false};
    static const ClassTable select = {NONE, LIST(kSelectValues), NONE, true};
    static const ClassTable option = {NONE, LIST(kOptionValues), NONE, false};
    static const ClassTable history = {LIST(kHistoryMethods), LIST(kHistoryValues), NONE, false};
    static const ClassTable image = {NONE, LIST(kImageValues), NONE, false};
    static const ClassTable link = {NONE, LIST(kLinkValues), NONE, false};
    static const ClassTable location = {LIST(kLocationMethods), LIST(kLocationValues), NONE, false};
    static const ClassTable mimeType = {NONE, LIST(kMimeTypeValues), NONE, false};
    static const ClassTable navigator = {LIST(kNavigatorMethods), LIST(kNavigatorValues), NONE, false};
    static const ClassTable plugin = {NONE, LIST(kPluginValues), NONE, false};
    switch (hostClass) {
        case 10:
            return &form;
        case 11:
        case 14:
            return &kBaseTable;
        case 12:
        case 19:
            return &kButtonTable;
        case 15:
            return &kPasswordTable;
        case 16:
        case 17:
            return &kCheckTable;
        case 18:
            return &select;
        case 20:
        case 21:
            return &kTextTable;
        case 22:
            return &option;
        case 26:
            return &history;
        case 27:
            return &image;
        case 28:
            return &link;
        case 29:
            return &location;
        case 30:
            return &mimeType;
        case 31:
            return &navigator;
        case 32:
            return &plugin;
        default:
            return nullptr;
    }
}

bool Listed(const char* const* names, size_t count, const char* name) {
    for (size_t i = 0; i < count; ++i) {
        if (std::strcmp(names[i], name) == 0) return true;
    }
    return false;
}

// The names whose function values the host receives as event handlers, and
// the classes that take them so.
const char* const kEventNames[] = {"onload",   "onblur",   "onreset",  "onabort",    "onclick",    "onfocus",
                                   "onsubmit", "onunload", "onchange", "onmouseout", "onmouseover"};

// The classes are 11, 12, 15 to 21, 27 and 28. On any other class, assigning to an event name
// sends the value's text like any other property.
bool TakesEventHandlers(int hostClass) {
    return hostClass == 11 || hostClass == 12 || (hostClass >= 15 && hostClass <= 21) || hostClass == 27 ||
           hostClass == 28;
}

// The host object of the array whose host name is the given name.
ValueRef NamedIn(ArrayObject& array, const char* name) {
    // Skips empty slots and non-host values. The first element whose name property is a string
    // equal to the given name wins, so with duplicate names the earliest is returned.
    for (const ValueRef& element : array.elements) {
        if (!element || !element->IsHostObject()) continue;
        ValueRef elementName = element->GetPropertyById(PropertyNameTable::IdOf("name"));
        if (elementName && elementName->IsString() && std::strcmp(elementName->ToText(), name) == 0) return element;
    }
    return {};
}

// An element of the document's arrays whose host name is the given name.
ValueRef NamedElement(HostObject* document, const char* name) {
    // Searches the kept arrays in the order MakeHostObject added them: anchors, applets, embeds,
    // plugins, forms, images, links. A form and an image with the same name therefore give the
    // form.
    for (const HostObject::NamedArray& kept : document->arrays) {
        if (ValueRef found = NamedIn(*static_cast<ArrayObject*>(kept.array.get()), name)) return found;
    }
    return {};
}

}  // namespace

// Sends a method call to the host with the object's handle, a second handle, the method id and the
// argument list. Document methods run only on a document and send its parent window's handle.
// History go sends the handle of the running context's window, and every other method sends 0. The
// result is empty when this is not a host object or the host gave no callback.
ValueRef PerformHostMethod(CallRecord& call, int id) {
    HostObject* object = AsHostObject(call.thisObject);
    if (!object || !engine->callFunction) return {};
    intptr_t second = 0;
    if (id >= kFirstDocumentMethod && id <= kLastDocumentMethod) {
        if (object->hostClass != kDocumentClass) return {};
        if (HostObject* window = AsHostObject(object->parent.get())) second = window->handle;
    } else if (id == kHistoryGo) {
        if (HostObject* window = AsHostObject(CurrentContextObject())) second = window->handle;
    }
    intptr_t out1 = 0;
    int out2 = 0;
    intptr_t result = engine->callFunction(object->handle, second, id, call.arguments, &out1, &out2);
    // The host's integer result is read as a value pointer, so a result of 0 gives an empty value.
    return reinterpret_cast<EngineValue*>(result);
}

// Acts only on a location object whose call has a first argument. That argument's text is set as
// the location's value under kNameLocation, and the text the host returns, if any, becomes the
// call's string result.
ValueRef PerformLocationAssign(CallRecord& call) {
    HostObject* location = AsHostObject(call.thisObject);
    if (!location || location->hostClass != kLocationClass || !HasArgument(call, 1) || !engine->setValue)
        return {};
    EngineString text = ArgumentText(call, 1);
    const char* result =
        engine->setValue(location->handle, kNameLocation, 0, text.c_str(), nullptr, kPlainAssignment);
    if (!result) return {};
    return MakeString(result);
}

ClassAnswer LookUpFormAndBrowserClass(int hostClass, int nameId) {
    const ClassTable* table = TableOf(hostClass);
    const char* name = PropertyNameTable::NameOf(nameId);
    ClassAnswer a;
    if (!table || !name) return a;
    for (size_t i = 0; i < table->builtinCount; ++i) {
        if (std::strcmp(table->builtins[i].name, name) == 0) {
            a.kind = ClassAnswer::Builtin;
            a.builtinId = table->builtins[i].id;
            return a;
        }
    }
    // A name listed both as a value and as an object is answered as a host value. A form-element
    // class also answers name, type and value as values and form as an object. No match leaves the
    // default answer.
    if (Listed(table->values, table->valueCount, name) ||
        (table->formElement && Listed(kBaseValues, 3, name))) {
        a.kind = ClassAnswer::HostValue;
    } else if (Listed(table->objects, table->objectCount, name) ||
               (table->formElement && Listed(kBaseObjects, 1, name))) {
        a.kind = ClassAnswer::HostObject;
    }
    return a;
}

ValueRef HostObject::GetProperty(const char* name) {
    if (hostClass == 33) {
        // A group of same-named form elements: its array, an element by
        // number, or, for `name` and while it holds one element, that element's.
        ArrayObject* elements = ArrayFor(PropertyNameTable::IdOf("elements"));
        size_t index;
        // A name that parses as an index reads that element of the group. Without an elements
        // array the result is null.
        if (ParseIndex(name, &index)) return elements ? elements->At(index) : nullptr;
        if (IsName(name, "elements")) return elements;
        EngineValue* first = elements ? elements->At(0) : nullptr;
        // With two radio buttons named size, for example, size.name reads the first button's name,
        // but size.value is looked up on the group object itself.
        if (first && (IsName(name, "name") || elements->elements.size() == 1))
            return first->GetProperty(name);
        return ObjectValue::GetProperty(name);
    }
    // The object's own properties come before any of the named-element searches below.
    if (ValueRef v = ObjectValue::GetProperty(name)) return v;
    // A name the id table knows ends the search here, so an element whose name matches a known
    // property name is not found this way.
    if (PropertyNameTable::IdOf(name) >= 0) return {};
    // A name the classes do not know: on the window, a named element of its
    // document, then a frame of that name; on a document, its named element.
    if (hostClass == 1) return NamedElement(this, name);
    if (hostClass == 10 && engine->getObject) {
        // A form's field (or group of same-named radio buttons) by its name.
        EngineValue* elements = engine->getObject(handle, PropertyNameTable::IdOf("elements"), hostClass);
        // Anything the host returns that is not an array gives empty. hold keeps a reference on
        // the array while it is searched.
        auto* array = dynamic_cast<ArrayObject*>(elements);
        if (!array) return {};
        ValueRef hold(array);
        return NamedIn(*array, name);
    }
    // Past this point only windows search further, and only when the host can supply objects.
    if (hostClass != 0 || !engine->getObject) return {};
    // The document comes from the host, not from the engine's own document object.
    EngineValue* document = engine->getObject(handle, PropertyNameTable::IdOf("document"), hostClass);
    if (document && document->IsHostObject()) {
        if (ValueRef v = NamedElement(static_cast<HostObject*>(document), name)) return v;
    }
    // Frames are searched one level deep, so windows whose frames lead back
    // to each other cannot send the search round for ever.
    static bool searchingFrames = false;
    // The flag is a single static, so while a frame search runs it also turns away unknown-name
    // lookups on any other window. It is cleared again before returning.
    if (searchingFrames) return {};
    EngineValue* frames = engine->getObject(handle, PropertyNameTable::IdOf("frames"), hostClass);
    // Nothing is searched when the host gives no frames, gives the window itself, or gives
    // something that is not an object.
    if (!frames || frames == this || !frames->IsObject()) return {};
    ValueRef hold(frames);
    searchingFrames = true;
    ValueRef found = frames->GetProperty(name);
    // The frames' windows answer their frames' names.
    if (auto* array = dynamic_cast<ArrayObject*>(frames); !found && array) found = NamedIn(*array, name);
    searchingFrames = false;
    return found;
}

// Sends an assignment to the host as the value's text. The exception is a function assigned to an
// event name on a class that takes handlers: the host then gets a new EventHandler running the
// function's body within the function's script. Without a setValue callback the result is empty. A
// null answer from the host gives the shared null, and any other answer comes back as a new
// string.
ValueRef SetHostProperty(ObjectValue* object, int nameId, EngineValue* value, int token) {
    if (!engine->setValue) return {};
    const char* name = PropertyNameTable::NameOf(nameId);
    ValueRef handler;
    if (value && TakesEventHandlers(object->ClassId()) && name &&
        Listed(kEventNames, sizeof kEventNames / sizeof kEventNames[0], name)) {
        // A function assigned to an event name becomes an event handler
        // running its body; the host takes its own count if it keeps it.
        if (auto* function = dynamic_cast<FunctionObject*>(value)) {
            auto* wrapped = new EventHandler;
            handler = wrapped;
            wrapped->script = function->script;
            wrapped->body = function->Body();
        }
    }
    // When a handler is sent, the text is empty and a null text pointer goes to the host; a null
    // value also sends null text.
    EngineString text(value && !handler ? value->ToText() : "");
    const char* result = engine->setValue(object->HostHandle(), nameId, object->ClassId(),
                                          value && !handler ? text.c_str() : nullptr,
                                          static_cast<EventHandler*>(handler.get()), token);
    if (!result) return SharedNull();
    return MakeString(result);
}
