#pragma once
// Typed property stores: properties addressed by a group path and a key,
// each with a type, a metatype (an editing hint), a default text, a
// description and a current value kept as text.
//
// - A property is declared once: the first declaration of a key wins, and a
//   later AddProperty of it changes nothing (the value is kept).
// - The typed getters take a caller default and declare a missing property
//   with it on first use; a setter declares a missing property with an
//   empty default (the value set is a change from it).
// - Until something is stored a value text is the declared default as
//   written ("ON", "1", ...). Typed setters store normalised texts: "true" or
//   "false", "%d" (signed 32-bit), "%f", or the text itself.
// - Integers cross as unsigned 32-bit numbers: SetInt(-1) reads back as
//   4294967295.
// - OnPropertyAdded/OnPropertyValueChanged are the hooks of derived stores;
//   the base version of OnPropertyValueChanged calls the change listeners,
//   except while values are being loaded.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

enum teVarType {
  tTYPE_BOOL = 0,
  tTYPE_INTEGER = 1,
  tTYPE_STRING = 2,
  tTYPE_DOUBLE = 3,
};

enum teMetatype {
  tMETATYPE_UNSPECIFIED = 0,
  tMETATYPE_FILENAME = 1,
  tMETATYPE_FOLDER = 2,
  tMETATYPE_LUASCRIPT = 3,
  tMETATYPE_FONT = 4,
  tMETATYPE_FONTSIZE = 5,
  tMETATYPE_COLOR = 6,
  tMETATYPE_PASSWORD = 7,
};

// "On/Off", "Number", "Text", "Real"; "" for an unknown type.
std::wstring tGetTypeName(int type);
// "" for tMETATYPE_UNSPECIFIED and unknown values, else "File name",
// "Folder", "Lua script", "Font", "Font size", "Colour", "Password".
std::wstring tGetMetatypeName(int metatype);

// The description of one typed variable.
class tcVar {
 public:
  tcVar() = default;
  tcVar(int type, const std::wstring& path, const std::wstring& name, const std::wstring& def,
        const std::wstring& description, int metatype)
      : m_Type(type), m_Metatype(metatype), m_Path(path), m_Name(name),
        m_Description(description), m_Default(def) {}

  int GetType() const { return m_Type; }
  int GetMetatype() const { return m_Metatype; }
  const std::wstring& GetPath() const { return m_Path; }
  const std::wstring& GetName() const { return m_Name; }
  const std::wstring& GetDescription() const { return m_Description; }
  const std::wstring& GetDefault() const { return m_Default; }

  // Type and metatype come first (the script binding reads them directly).
  int m_Type = tTYPE_STRING;
  int m_Metatype = tMETATYPE_UNSPECIFIED;
  std::wstring m_Path;
  std::wstring m_Name;
  std::wstring m_Description;
  std::wstring m_Default;
};

// One property: its description, then its value text.
class tcProperty {
 public:
  tcProperty() = default;
  tcProperty(tcVar var, std::wstring value) : m_Var(std::move(var)), m_Value(std::move(value)) {}
  const tcVar& GetVar() const { return m_Var; }
  tcVar& GetVar() { return m_Var; }
  const std::wstring& GetValue() const { return m_Value; }
  void SetValue(const std::wstring& value) { m_Value = value; }

  tcVar m_Var;
  std::wstring m_Value;
};

class tcProperties {
 public:
  // A change listener gets the changed property and its new value text.
  typedef std::function<void(const tcVar&, const std::wstring&)> tChangeListener;
  typedef const void* tListenerHandle;

  tcProperties();
  // Virtual members in this order: destructor, Clear, GetNumProperties,
  // OnPropertyValueChanged, OnPropertyAdded, AddProperty, SetProperty,
  // SetBool, SetInt, SetDouble, SetString, SetStringW, GetBool, GetInt,
  // GetDouble, GetString, GetStringS, GetValue.
  virtual ~tcProperties();
  virtual void Clear();
  virtual uint32_t GetNumProperties() const;
  virtual void OnPropertyValueChanged(uint32_t index);
  virtual void OnPropertyAdded(uint32_t index);
  // Declares a property; false (and nothing changes) when it exists.
  virtual bool AddProperty(int type, const std::wstring& path, const std::wstring& name,
                           const std::wstring& def, const std::wstring& description,
                           int metatype = tMETATYPE_UNSPECIFIED);
  // Sets the value text, declaring the property with that type and an
  // empty default when missing.
  virtual bool SetProperty(int type, const std::wstring& path, const std::wstring& name,
                           const std::wstring& value);
  virtual void SetBool(const std::wstring& path, const std::wstring& name, bool value);
  virtual void SetInt(const std::wstring& path, const std::wstring& name, uint32_t value);
  virtual void SetDouble(const std::wstring& path, const std::wstring& name, double value);
  virtual void SetString(const std::wstring& path, const std::wstring& name,
                         const std::wstring& value);
  virtual void SetStringW(const wchar_t* path, const wchar_t* name, const wchar_t* value);
  virtual bool GetBool(const std::wstring& path, const std::wstring& name, bool def);
  virtual uint32_t GetInt(const std::wstring& path, const std::wstring& name, uint32_t def);
  virtual double GetDouble(const std::wstring& path, const std::wstring& name, double def);
  virtual std::wstring GetString(const std::wstring& path, const std::wstring& name,
                                 const std::wstring& def);
  virtual std::wstring GetStringS(const wchar_t* path, const wchar_t* name, const wchar_t* def);
  // The raw value text; def when the property doesn't exist (nothing is declared).
  virtual std::wstring GetValue(const std::wstring& path, const std::wstring& name,
                                const std::wstring& def);

  // Index access; indexes run from 0 to GetNumProperties() - 1.
  int FindPropertyIndex(const std::wstring& path, const std::wstring& name) const;
  bool PropertyExists(const std::wstring& path, const std::wstring& name) const;
  // True when some property has this group path.
  bool PathExists(const std::wstring& path) const;
  // Copies the property's description; false when there is none.
  bool FindPropertyDescriptor(const std::wstring& path, const std::wstring& name,
                              tcVar& out) const;
  // Copies; empty objects for an index out of range.
  tcProperty GetProperty(uint32_t index) const;
  // Hands every property, the n of them in index order, to visit under the
  // lock, without copying one (a document's kept file layout is a text of
  // many kilobytes, its default and its value); visit must not call these
  // properties.
  void VisitProperties(const std::function<void(const tcProperty* props, size_t n)>& visit) const;
  // A stamp of the property's value: another after each change of it,
  // never one another property, of these or of any other properties, has
  // had; 0 where there is none. What a reader made of a long value (a
  // file's kept spellings) stays true while the stamp is the same.
  uint64_t ValueStamp(const std::wstring& path, const std::wstring& name) const;
  tcVar GetPropertyVar(uint32_t index) const;
  std::wstring GetPropertyValue(uint32_t index) const;
  // Stores a value text; when it differs from the current one,
  // OnPropertyValueChanged follows. False for an index out of range.
  bool SetPropertyValue(uint32_t index, const std::wstring& value);
  // Sets a long text the document keeps (a file's layout, many kilobytes)
  // as a text property's value, taken over rather than copied. A property
  // this declares gets an empty default, not a second copy of the text
  // (which a saved document would write too). OnPropertyValueChanged
  // follows when the value changed.
  void SetKeptText(const std::wstring& path, const std::wstring& name, std::wstring&& value);
  // Empties the default the property was declared with (a secret set
  // before the property was declared became its default, and a saved
  // document writes defaults). False for an index out of range.
  bool ClearPropertyDefault(uint32_t index);

  // Listeners run in the order they were added; the handle removes one.
  tListenerHandle AddChangeListener(tChangeListener listener);
  bool RemoveChangeListener(tListenerHandle handle);
  // While loading, stored values don't reach the change listeners.
  void SetLoading(bool loading) { m_bLoading = loading; }
  bool IsLoading() const { return m_bLoading; }

  tcProperties(const tcProperties&) = delete;
  tcProperties& operator=(const tcProperties&) = delete;

 private:
  // The index of the property, declaring it with def when missing.
  uint32_t Declare(int type, const std::wstring& path, const std::wstring& name,
                   const std::wstring& def);

  mutable std::mutex m_mutex;  // guards the containers; hooks run unlocked
  std::vector<tcProperty> m_props;
  std::vector<uint64_t> m_stamps;  // of each of m_props, ValueStamp
  std::unordered_map<std::wstring, uint32_t> m_index;
  std::vector<std::shared_ptr<tChangeListener>> m_listeners;
  bool m_bLoading = false;
};
