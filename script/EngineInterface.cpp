// The 17 exports of the engine library. No exception leaves them.
#include <cstring>
#include <new>

#include "script/BuiltinClasses.h"
#include "script/EngineState.h"
#include "script/Evaluator.h"
#include "script/EventHandler.h"
#include "script/PrimitiveValues.h"
#include "script/PropertyNameTable.h"
#include "script/Script.h"
#include "script/ScriptLexer.h"
#include "script/ScriptParser.h"
#include "script/ZntJs.h"

// The single engine state. JS_Init creates it and JS_Destroy frees it, and most exports return
// null or an error code while it is null.
EngineState* engine = nullptr;

namespace {

// Indexes 0 to 6. MakeShared turns each name into a shared string in typeofNames, in the same
// order.
const char* const kTypeofNames[7] = {"string",    "boolean", "number",  "null",
                                     "undefined", "object",  "function"};
// The built-in objects that MakeShared gives a prototype object.
const int kPrototypeIds[] = {kObjectObject, kStringObject, kNumberObject, kMathObject, kDateObject};

// Values handed out as texts or borrowed objects must outlive the call that
// made them; the last one of each kind is kept here until the next call.
ValueRef lastText;
ValueRef lastObject;

// Creates the values every evaluation shares. The built-in objects must exist before the
// prototypes are linked to them. Each prototype and its built-in then refer to each other, a ring
// that JS_Destroy breaks by hand. A throwing allocation is caught in JS_Init, and a false return
// also makes JS_Init tear the engine down.
bool MakeShared(EngineState& e) {
    e.trueValue = new BooleanValue(true);
    e.falseValue = new BooleanValue(false);
    e.nullValue = new NullValue;
    e.undefinedValue = new UndefinedValue;
    e.minusOne = MakeNumber(-1);
    e.one = MakeNumber(1);
    e.zero = MakeNumber(0);
    e.emptyString = MakeString("", 0);
    for (int i = 0; i < 7; ++i) e.typeofNames[i] = MakeString(kTypeofNames[i]);
    for (int i = 0; i < kBuiltinObjectCount; ++i)
        e.builtinObjects[i] = new BuiltinObject(kFirstBuiltinObject + i);
    for (int id : kPrototypeIds) {
        // The slot is the id's offset from kFirstBuiltinObject, so every id in kPrototypeIds has
        // to fall inside the built-in object range.
        auto* builtin = static_cast<BuiltinObject*>(e.builtinObjects[id - kFirstBuiltinObject].get());
        auto* prototype = new ObjectValue;
        builtin->prototypeObject = prototype;
        prototype->classObject = builtin;
    }
    for (int i = 0; i < kBuiltinFunctionCount; ++i) {
        e.builtinFunctions[i] = new BuiltinFunction(kFirstBuiltinFunction + i);
    }
    // The engine's own document: class 1 with its seven kept arrays, handle 0 and no parent.
    e.documentObject = MakeHostObject(1, 0, nullptr);
    if (e.documentObject) --e.documentObject->refCount;  // held once, by the engine
    // This node is what JS_Init returns to the host on success.
    e.builtinCallNode = SyntaxNode::Make(kTokBuiltinCall, "", 0, 0);
    return e.documentObject && e.builtinCallNode && e.emptyString && e.zero;
}

ObjectValue* AsObject(EngineValue* v) {
    return v && v->IsObject() ? static_cast<ObjectValue*>(v) : nullptr;
}

// The element a host reads: mode 1 the index-th member (1-based) of an
// argument list or array, mode 0 a host object's property by name id.
ValueRef Element(EngineValue* object, int index, int mode) {
    if (!object) return {};
    if (mode == 1) {
        auto* array = dynamic_cast<ArrayObject*>(object);
        // Index 1 reads element 0. A zero or negative index gives empty, and so does any object
        // that is not an array.
        if (!array || index < 1) return {};
        return array->At(static_cast<size_t>(index - 1));
    }
    // Mode 0 reads by name id, and only from host objects; any other mode gives empty.
    if (mode == 0 && object->IsHostObject()) return object->GetPropertyById(index);
    return {};
}

}  // namespace

// Maps a global id to its slot. Without an engine, or for an id outside the built-in function
// range, the result is null. The pointer is borrowed, and the engine holds the function until
// JS_Destroy.
EngineValue* BuiltinFunctionById(int id) {
    if (!engine || id < kFirstBuiltinFunction || id >= kFirstBuiltinFunction + kBuiltinFunctionCount)
        return nullptr;
    return engine->builtinFunctions[id - kFirstBuiltinFunction].get();
}

// Same scheme as BuiltinFunctionById, for the built-in objects.
EngineValue* BuiltinObjectById(int id) {
    if (!engine || id < kFirstBuiltinObject || id >= kFirstBuiltinObject + kBuiltinObjectCount)
        return nullptr;
    return engine->builtinObjects[id - kFirstBuiltinObject].get();
}

void ReportError(intptr_t handle, int code, const char* message) {
    // With no engine, or no callback from the host, the error is dropped.
    if (engine && engine->reportError) engine->reportError(handle, code, message);
}

extern "C" {

JsNode ZNTJS_CALL JS_Init(HostGetValueFn getValue, HostGetObjectFn getObject, HostSetValueFn setValue,
                          HostCallFunctionFn callFunction, HostAllocateFn allocate,
                          HostReportErrorFn reportError) {
    // A second JS_Init first tears down the previous engine and everything it shared.
    if (engine) JS_Destroy();
    engine = new (std::nothrow) EngineState;
    if (!engine) return nullptr;
    engine->getValue = getValue;
    engine->getObject = getObject;
    engine->setValue = setValue;
    engine->callFunction = callFunction;
    engine->allocate = allocate;
    engine->reportError = reportError;
    // Cleared here and again in JS_Destroy, so no cached number from an earlier engine is reused.
    NumberCache::Clear();
    bool ready = false;
    try {
        ready = MakeShared(*engine);
    } catch (const std::bad_alloc&) {
    }
    if (!ready) {
        // A failed setup is torn down through the same path as a normal shutdown, so the host only
        // ever sees null or a fully made engine.
        JS_Destroy();
        return nullptr;
    }
    return engine->builtinCallNode;
}

// Frees in dependency order: the values handed to the host, then spare call objects and object
// rings, the free frames, and the shared node. Last come the shared values, and then the state
// itself is deleted and unused engine memory returned. Does nothing without an engine.
void ZNTJS_CALL JS_Destroy(void) {
    if (!engine) return;
    lastText = nullptr;
    lastObject = nullptr;
    // Before the rings: the kept objects are alive but held by nobody.
    ReleaseSpareCallObjects();
    ReleaseObjectRings();
    // Pops each frame off the free list; freeFrameCount falls with it.
    while (EvalFrame* f = engine->freeFrames) {
        engine->freeFrames = f->below;
        --engine->freeFrameCount;
        delete f;
    }
    SyntaxNode::Destroy(engine->builtinCallNode);
    engine->builtinCallNode = nullptr;
    engine->documentObject = nullptr;
    for (ValueRef& f : engine->builtinFunctions) f = nullptr;
    for (ValueRef& o : engine->builtinObjects) {
        // A prototype refers back to its built-in object: break that ring first.
        if (auto* builtin = static_cast<BuiltinObject*>(o.get())) builtin->prototypeObject = nullptr;
        o = nullptr;
    }
    for (ValueRef& t : engine->typeofNames) t = nullptr;
    engine->emptyString = nullptr;
    engine->zero = nullptr;
    engine->one = nullptr;
    engine->minusOne = nullptr;
    engine->undefinedValue = nullptr;
    engine->nullValue = nullptr;
    engine->falseValue = nullptr;
    engine->trueValue = nullptr;
    NumberCache::Clear();
    delete engine;
    engine = nullptr;
    EngineMemory::ReleaseUnused();
}

JsScript ZNTJS_CALL JS_CreateScript(intptr_t pool) {
    auto* script = new (std::nothrow) Script(pool, false);
    // The host receives the script with one count and gives it back through JS_DeleteScript. Null
    // when memory runs out.
    if (script) script->refCount = 1;
    return script;
}

void ZNTJS_CALL JS_DeleteScript(JsScript script) {
    if (!script) return;
    // The pool owns the nodes of a pooled tree; the script only forgets them.
    if (script->pool) script->poolTookTree = true;
    ReleaseValue(script);
}

int ZNTJS_CALL JS_LoadScript(JsScript script, const char** cursor, const char* end, int moreText) {
    if (!script || !engine) return JS_NO_SCRIPT;
    // A null cursor, a null end, or an end before the start all count as no text. The script still
    // gets a parse call, and moreText is passed on.
    if (!cursor || !*cursor || !end || end < *cursor) {
        const char* nothing = "";
        return ParseScript(script, &nothing, nothing, moreText != 0);
    }
    return ParseScript(script, cursor, end, moreText != 0);
}

// Parses the handler text as a script of its own. Returns a handler that holds that script, its
// root as body, and the instance, with one count for the host. Without an engine, with null text,
// a negative length, a parse that does not end in JS_PARSED, an empty tree, or too little memory,
// the result is null.
JsHandler ZNTJS_CALL JS_LoadEventHandler(int id, const char* text, int length, JsObject instance) {
    if (!engine || !text || length < 0) return nullptr;
    try {
        ValueRef script = new Script(0, true);
        auto* s = static_cast<Script*>(script.get());
        const char* cursor = text;
        // On this early return the local script ref releases the newly made script.
        if (ParseScript(s, &cursor, text + length, false) != JS_PARSED || !s->root) return nullptr;
        auto* handler = new EventHandler;
        handler->id = id;
        handler->script = script;
        handler->instance = instance;
        handler->body = s->root;
        handler->refCount = 1;
        return handler;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

JsContext ZNTJS_CALL JS_CreateEvalContext(JsObject object, JsScript script, JsHandler handler,
                                          JsObject thisObject) {
    // When a handler is passed, its instance replaces object even if a script is also given. The
    // script argument wins over the handler's script and body.
    if (!engine || !object || (!script && !handler)) return nullptr;
    if (handler && handler->instance) object = handler->instance.get();
    Script* s = script ? script : static_cast<Script*>(handler->script.get());
    SyntaxNode* start = script ? script->root : handler->body;
    // A script that failed to parse is only fit for deletion.
    if (!s || !start || s->lastToken == JS_SYNTAX_ERROR) return nullptr;
    auto* context = new (std::nothrow) EvalContext;
    if (!context) return nullptr;
    try {
        // If Start fails or throws, the code falls through to the delete below, so the host gets
        // null and no context.
        if (context->Start(object, s, start, thisObject)) return context;
    } catch (const std::bad_alloc&) {
    }
    delete context;
    return nullptr;
}

void ZNTJS_CALL JS_DeleteEvalContext(JsContext context) {
    if (!context) return;
    // A context deleted during its own run, from a host callback, is only marked; JS_Evaluate
    // frees it once its run returns.
    if (context->busy) {
        context->deleteAfterRun = true;
        return;
    }
    // Clears the current-context pointer so CurrentContextObject cannot reach the freed context.
    if (engine && engine->currentContext == context) engine->currentContext = nullptr;
    delete context;
}

int ZNTJS_CALL JS_Evaluate(JsContext context, JsObject* out) {
    if (out) *out = nullptr;
    if (!context || !engine) return JS_NO_SCRIPT;
    // Returns JS_NOT_FINISHED without running while the host has a dialog open or this context is
    // already running, so the host can simply call again later.
    if (engine->hostDialogOpen || context->busy) return JS_NOT_FINISHED;
    // A nested evaluation (from a callback) gives the current context back after it.
    EvalContext* previous = engine->currentContext;
    // The previous context is put back afterwards, so a nested evaluation started from a callback
    // leaves the outer one current.
    engine->currentContext = context;
    context->busy = true;
    ValueRef result;
    int code = context->Run(&result);
    context->busy = false;
    engine->currentContext = previous == context ? nullptr : previous;
    // A context deleted by the host during the run is freed here. Nothing below touches it again;
    // only code and result are used.
    if (context->deleteAfterRun) delete context;
    // The host receives a value only from a finished run, and only one that is neither undefined
    // nor null. It then owns the count detached from result.
    if (out && result && !result->IsUndefinedOrNull() &&
        (code == JS_FINISHED || code == JS_FINISHED_TRUE || code == JS_FINISHED_FALSE)) {
        *out = result.Detach();
    }
    return code;
}

JsObject ZNTJS_CALL JS_CreateObject(int classId, JsHostHandle handle, JsObject parent) {
    if (!engine) return nullptr;
    // Unknown class ids and allocation failures give null. A new object comes with one count for
    // the host, returned through JS_DeleteObject.
    return MakeHostObject(classId, handle, parent);
}

void ZNTJS_CALL JS_DeleteObject(JsObject object) {
    ReleaseValue(object);
}

JsObject ZNTJS_CALL JS_NewInstance(JsObject object) {
    // Adds a count for the host, which needs a matching JS_DeleteObject.
    if (object) ++object->refCount;
    return object;
}

JsObject ZNTJS_CALL JS_AddObjectIdx(JsObject parent, int nameId, int classId, int, JsHostHandle handle,
                                    JsObject object) {
    // Appends to the parent's array named by nameId, either the given object or, when object is
    // null, a new host object of classId. The result is null when the parent is not an object with
    // a class, when the property is not an array, or when the append fails. The returned pointer
    // is borrowed from the array.
    if (!engine || !AsObject(parent) || parent->ClassId() < 0) return nullptr;
    try {
        ValueRef property = parent->GetPropertyById(nameId);
        auto* array = dynamic_cast<ArrayObject*>(property.get());
        if (!array) return nullptr;
        ValueRef element = object;
        if (!object) {
            element = MakeHostObject(classId, handle, nullptr);
            if (!element) return nullptr;
            --element->refCount;  // made with a count for a caller; the array holds it instead
        }
        if (!array->Append(element.get())) return nullptr;
        return element.get();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

const char* ZNTJS_CALL JS_GetObjectStringValue(JsObject object, int index, int mode) {
    if (!engine) return nullptr;
    try {
        // lastText keeps the value alive, so the text stays valid until this function is next
        // called. The result is null without an engine, for a missing element, or when memory runs
        // out.
        lastText = Element(object, index, mode);
    } catch (const std::bad_alloc&) {
        lastText = nullptr;
    }
    return lastText ? lastText->ToText() : nullptr;
}

const char* ZNTJS_CALL JS_GetStringValue(JsObject value) {
    // Keeps no extra reference, so the text depends on the value itself staying alive.
    return value ? value->ToText() : nullptr;
}

JsObject ZNTJS_CALL JS_GetObjectHandleValue(JsObject object, int index, int mode) {
    if (!engine) return nullptr;
    try {
        ValueRef v = Element(object, index, mode);
        // Only objects are handed out. The pointer is borrowed and lives until lastObject is next
        // set, here, in JS_GetObjectByName or in JS_Destroy.
        if (!v || !v->IsObject()) return nullptr;
        lastObject = v;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return lastObject.get();
}

JsObject ZNTJS_CALL JS_GetObjectByName(JsObject object, const char* name) {
    if (!engine || !object || !name) return nullptr;
    try {
        // Uses the object's own GetProperty, so a host window or document also finds named
        // elements and frames. The result is kept in lastObject and returned borrowed, whether or
        // not it is an object.
        lastObject = object->GetProperty(name);
    } catch (const std::bad_alloc&) {
        lastObject = nullptr;
    }
    return lastObject.get();
}

}  // extern "C"
