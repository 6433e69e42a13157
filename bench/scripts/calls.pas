unit B;
function Add(a, b: Integer): Integer;
begin
  Result := a + b;
end;
function main: Integer;
var i, s: Integer;
begin
  s := 0;
  for i := 1 to 1000000 do s := Add(s, 1);
  Result := s;
end;
end.
