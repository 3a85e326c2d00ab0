' Never ends by itself: //T must end it.
Do
  WScript.Sleep 100
Loop
