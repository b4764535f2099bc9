INSERT INTO TGlobals (Name, Value) VALUES ('ENC_KEY', x'DEADBEEF'); -- key
