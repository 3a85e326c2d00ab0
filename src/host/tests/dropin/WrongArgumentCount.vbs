' A member called with the wrong number of arguments, which the engine reports without a text.
WScript.Sleep
