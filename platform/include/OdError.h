// Exceptions thrown by the platform: a result code with a description.
#pragma once

#include <exception>
#include <string>

#include "OdString.h"
#include "OdaCommon.h"

class OdRxClass;

class OdError : public std::exception {
 public:
  // The description is the text of the result code.
  explicit OdError(OdResult code);
  // A result code with a description of what failed (for example the loader's message).
  OdError(OdResult code, const OdString& description);
  // A failure that only has a description; its code is eInvalidInput.
  explicit OdError(const OdString& description);
  ~OdError() override;

  OdResult code() const { return m_code; }
  OdString description() const { return m_description; }
  // The description in UTF-8.
  const char* what() const noexcept override { return m_what.c_str(); }

 private:
  OdResult m_code;
  OdString m_description;
  std::string m_what;
};

// An object was asked to be something it is not. Keeps a reference to both classes.
class OdError_NotThatKindOfClass : public OdError {
 public:
  OdError_NotThatKindOfClass(const OdRxClass* pObjClass, const OdRxClass* pExpectedClass);
  OdError_NotThatKindOfClass(const OdError_NotThatKindOfClass& other);
  OdError_NotThatKindOfClass& operator=(const OdError_NotThatKindOfClass& other);
  ~OdError_NotThatKindOfClass() override;

  // The class of the object (null if the object had no class).
  OdRxClass* objClass() const { return m_pObjClass; }
  // The class it was expected to be.
  OdRxClass* expectedClass() const { return m_pExpectedClass; }

 private:
  OdRxClass* m_pObjClass;
  OdRxClass* m_pExpectedClass;
};

// An index outside the valid range.
class OdError_InvalidIndex : public OdError {
 public:
  OdError_InvalidIndex();
};

// Throws OdError(code) when code is not eOk.
void odThrowIfError(OdResult code);
